#pragma once

// The subscriber's cellular provider as the telephony service reports it; a field is absent when
// the SIM does not say.

#include <optional>
#include <string>

namespace platform {

struct CTCarrier {
    std::optional<std::string> carrierName;
    std::optional<std::string> mobileCountryCode;
    std::optional<std::string> mobileNetworkCode;
    std::optional<std::string> isoCountryCode;
    bool allowsVOIP = true;

    bool operator==(const CTCarrier&) const = default;
};

} // namespace platform
