#pragma once

// Stored addresses of pictures and pages are paths on the delivery service ("/img/...",
// "/m/..."); replies carry them as full addresses of the host that serves them, whose port is
// known only once the service listens.

#include <string>

namespace backend {

inline std::string absoluteUrl(const std::string& base, const std::string& path)
{
    if (path.empty() || path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0)
        return path;
    return base + path;
}

}  // namespace backend
