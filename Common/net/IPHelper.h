#pragma once

// The device's Wi-Fi address, which the service requests carry as `remoteIp`, `clientIp` and
// `ipAddress`. Any thread.

#include <string>

class IPHelper {
public:
    IPHelper() = delete;

    // The dotted IPv4 address of the interface "en0" (the last one listed wins), or the empty text
    // (on a mobile network only, for example).
    static std::string deviceIPAdress();
};
