#pragma once

// Where the simulated phone's connections go. The application addresses its services by their
// configured host names; the process is told at start, host by host, which loopback port serves
// each one, and every connection to a mapped host:port is made to 127.0.0.1 on that port while
// the request keeps the configured name (in the Host header, TLS server name and certificate
// check). Loopback hosts (localhost, 127.0.0.0/8, ::1) are reached directly. Any other host fails
// at once with "cannot find host", without a name lookup: the phone never reaches outside the
// machine.
//
// It also holds the trust anchors for HTTPS: the certificate authorities in one PEM file, which
// the back-end's certificates are issued by. Without one, the system's default store is used.
//
//   auto& hosts = NetworkHostMap::shared();
//   hosts.mapHost("delivery.fieldlark.test", 80, backendPort);
//   hosts.setTrustedCertificateFile(dir / "ca.pem");
//
// Thread-safe; read by every transfer when it starts.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class NetworkHostMap {
public:
    static NetworkHostMap& shared();

    NetworkHostMap(const NetworkHostMap&) = delete;
    NetworkHostMap& operator=(const NetworkHostMap&) = delete;

    // Connections to `host`:`port` go to 127.0.0.1:`loopbackPort`. Host names compare without
    // regard to case; a second mapping of the same host and port replaces the first.
    void mapHost(std::string_view host, long port, long loopbackPort);
    void unmapHost(std::string_view host, long port);
    std::optional<long> loopbackPortForHost(std::string_view host, long port) const;

    void setTrustedCertificateFile(std::string path);
    std::optional<std::string> trustedCertificateFile() const;

    static bool isLoopbackHost(std::string_view host);

    // Forgets every mapping and the certificate file.
    void resetForTesting();

private:
    NetworkHostMap() = default;

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, long>, long> loopbackPorts_;
    std::optional<std::string> certificateFile_;
};

} // namespace platform
