#pragma once

// Random (version 4) universally unique identifiers, written in the platform's upper-case
// 8-4-4-4-12 form ("E621E1F8-C36C-495A-93FC-0C247A3E6E5F").

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class NSUUID {
public:
    // A fresh random identifier.
    NSUUID();
    static NSUUID UUID() { return NSUUID(); }
    // Nothing unless the text is 32 hexadecimal digits in the 8-4-4-4-12 form (either case).
    static std::optional<NSUUID> UUIDWithString(std::string_view text);

    std::string UUIDString() const;
    // The same 32 digits without the dashes.
    std::string UUIDStringWithoutDashes() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    friend bool operator==(const NSUUID&, const NSUUID&) = default;

private:
    explicit NSUUID(const std::array<std::uint8_t, 16>& bytes)
        : bytes_(bytes)
    {
    }
    std::array<std::uint8_t, 16> bytes_ {};
};

} // namespace platform
