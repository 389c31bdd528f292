#pragma once

// The analytics library's additions to the platform's device object: the hardware model
// identifier and the Wi-Fi interface's hardware address.

#include <optional>
#include <string>

namespace platform {
class UIDevice;
} // namespace platform

namespace UIDeviceMACategory {

// The system value "hw.machine" of the phone ("iPhone6,2").
std::string machine(const platform::UIDevice& device);
// The hardware address of "en0" as twelve upper-case hexadecimal digits; nothing, after a line on
// the standard output, when it cannot be read.
std::optional<std::string> macaddress(const platform::UIDevice& device);

} // namespace UIDeviceMACategory
