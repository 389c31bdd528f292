#pragma once

// The analytics library's device identifier: the device's OpenUDID value, the same for every
// application and every launch on one phone.

#include <string>

class MAOpenUDID {
public:
    MAOpenUDID() = delete;

    // Empty when the device has none.
    static std::string value();
};
