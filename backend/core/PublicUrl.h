#pragma once

// Stored addresses of pictures and pages are paths on the delivery service ("/img/...",
// "/m/..."); replies carry them as full addresses under the service's public name. Free texts (a
// notice's body) name such pages as "{host}/m/...", filled in the same way.
//
// Every address the services hand out names a public host, never the loopback port this run
// happens to listen on: a promoter copies, shares and saves these addresses (a promotion link, its
// QR image), and they must still open the same page after the next start, when the ports differ.
// The phone (the simulator's, a test's) maps each public host to this run's port.

#include <string>

namespace backend {

// The delivery service: pictures, bar codes, promotion links and its own pages.
inline constexpr char kDeliveryPublicHost[] = "delivery.fieldlark.test";
inline constexpr char kDeliveryPublicBase[] = "http://delivery.fieldlark.test";
// The retailer's pages that the account service sends a user to (the user-centre site).
inline constexpr char kAccountPagesPublicHost[] = "user.fieldlark.test";
inline constexpr char kAccountPagesPublicBase[] = "http://user.fieldlark.test";
// The update host's TLS side: the install manifest and the package it names. The certificate
// covers *.fieldlark.test, so the installer's check of the name holds on every run.
inline constexpr char kUpdatePublicHost[] = "update.fieldlark.test";
inline constexpr char kUpdatePublicSecureBase[] = "https://update.fieldlark.test";

inline std::string absoluteUrl(const std::string& base, const std::string& path)
{
    if (path.empty() || path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0)
        return path;
    return base + path;
}

inline std::string withHost(std::string text, const std::string& base)
{
    static const std::string token = "{host}";
    for (size_t pos = text.find(token); pos != std::string::npos; pos = text.find(token, pos + base.size()))
        text.replace(pos, token.size(), base);
    return text;
}

} // namespace backend
