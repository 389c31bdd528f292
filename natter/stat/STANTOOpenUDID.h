#pragma once

// The statistics module's device identifier: the device's OpenUDID value, the same for every
// application and every launch on one phone.

#include <string>

class STANTOOpenUDID {
public:
    STANTOOpenUDID() = delete;

    // Empty when the device has none.
    static std::string value();
};
