#pragma once

// Stored addresses of pictures and pages are paths on the delivery service ("/img/...",
// "/m/..."); replies carry them as full addresses of the host that serves them, whose port is
// known only once the service listens. Free texts (a notice's body) name such pages as
// "{host}/m/...", filled in the same way.

#include <string>

namespace backend {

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
