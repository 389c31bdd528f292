#pragma once

// The current device's network interfaces as the system lists them: "lo0" (127.0.0.1, loopback)
// always, "en0" with its IPv4 address while Wi-Fi is up, "pdp_ip0" while the cellular link is up,
// in that order; and the hardware address of "en0", which the Wi-Fi chip has whether or not it is
// joined to a network.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct InterfaceAddress {
    std::string name;
    int family = 0; // AF_INET
    std::string address;
    std::string netmask;
    bool isUp = true;
    bool isLoopback = false;

    bool operator==(const InterfaceAddress&) const = default;
};

class NetworkInterfaces {
public:
    static std::vector<InterfaceAddress> addresses();
    // The dotted IPv4 address of the interface; empty when it has none (the last one listed wins).
    static std::string ipv4AddressOfInterface(const std::string& name);
    // Nothing for an interface without one, or a stored address that does not read as six pairs.
    static std::optional<std::array<std::uint8_t, 6>> hardwareAddress(const std::string& name);

    NetworkInterfaces() = delete;
};

} // namespace platform
