#pragma once

// A device identifier in the OpenUDID manner: 40 lower-case hexadecimal digits, made at random
// the first time any application on the device asks and then the same for every application and
// every launch. It is kept on a persistent pasteboard of the device ("fieldlark.openudid"), which
// every application can reach and which outlives the applications — so deleting an application
// does not change it, while a new device directory (a new phone) gets a new one. The libraries'
// own copies of the identifier class wrap this one.

#include <string>

#include "platform/device/Forward.h"

namespace platform {

inline constexpr char OpenUDIDPasteboardName[] = "fieldlark.openudid";
inline constexpr char OpenUDIDPasteboardType[] = "fieldlark.openudid.value";

class OpenUDID {
public:
    // The current device's identifier; empty only when it can neither be read nor stored.
    static std::string value();
    static std::string valueOnDevice(const Device& device);

    OpenUDID() = delete;
};

} // namespace platform
