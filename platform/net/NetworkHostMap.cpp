#include "platform/net/NetworkHostMap.h"

#include <arpa/inet.h>

#include <algorithm>

namespace platform {

namespace {
std::string loweredHost(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
        [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}
} // namespace

NetworkHostMap& NetworkHostMap::shared()
{
    // Never destroyed: transfers may read it while the process exits.
    static NetworkHostMap* map = new NetworkHostMap();
    return *map;
}

void NetworkHostMap::mapHost(std::string_view host, long port, long loopbackPort)
{
    std::lock_guard lock(mutex_);
    loopbackPorts_[{ loweredHost(host), port }] = loopbackPort;
}

void NetworkHostMap::unmapHost(std::string_view host, long port)
{
    std::lock_guard lock(mutex_);
    loopbackPorts_.erase({ loweredHost(host), port });
}

std::optional<long> NetworkHostMap::loopbackPortForHost(std::string_view host, long port) const
{
    std::lock_guard lock(mutex_);
    const auto found = loopbackPorts_.find({ loweredHost(host), port });
    if (found == loopbackPorts_.end())
        return std::nullopt;
    return found->second;
}

void NetworkHostMap::setTrustedCertificateFile(std::string path)
{
    std::lock_guard lock(mutex_);
    if (path.empty())
        certificateFile_.reset();
    else
        certificateFile_ = std::move(path);
}

std::optional<std::string> NetworkHostMap::trustedCertificateFile() const
{
    std::lock_guard lock(mutex_);
    return certificateFile_;
}

bool NetworkHostMap::isLoopbackHost(std::string_view host)
{
    const std::string name = loweredHost(host);
    if (name == "localhost" || name == "localhost.")
        return true;
    in_addr v4 {};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6 {};
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) != 0;
    return false;
}

void NetworkHostMap::resetForTesting()
{
    std::lock_guard lock(mutex_);
    loopbackPorts_.clear();
    certificateFile_.reset();
}

} // namespace platform
