#pragma once

// The statistics module's reachability: the platform's probe of the Internet connection, read
// for Wi-Fi and mobile reachability at each query.

#include <memory>

namespace platform {
class Reachability;
} // namespace platform

class STANTOReachability {
public:
    static std::shared_ptr<STANTOReachability> reachabilityForInternetConnection();

    bool isReachable() const;
    bool isReachableViaWiFi() const;
    bool isReachableViaWWAN() const;

    explicit STANTOReachability(std::shared_ptr<platform::Reachability> probe);

private:
    std::shared_ptr<platform::Reachability> probe_;
};
