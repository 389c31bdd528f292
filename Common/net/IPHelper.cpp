/*
 * Scans the platform's interface list for IPv4 entries named "en0", keeping the last one met, or
 * answers empty text when none matches.
 */
#include "Common/net/IPHelper.h"

#include <sys/socket.h>

#include "platform/device/NetworkInterfaces.h"

std::string IPHelper::deviceIPAdress()
{
    std::string address;
    for (const platform::InterfaceAddress& entry : platform::NetworkInterfaces::addresses()) {
        if (entry.family == AF_INET && entry.name == "en0")
            address = entry.address;
    }
    return address;
}
