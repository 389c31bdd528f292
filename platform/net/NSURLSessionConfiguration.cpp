#include "platform/net/NSURLSessionConfiguration.h"

namespace platform {

std::shared_ptr<NSURLSessionConfiguration> NSURLSessionConfiguration::defaultSessionConfiguration()
{
    return std::shared_ptr<NSURLSessionConfiguration>(new NSURLSessionConfiguration());
}

std::shared_ptr<NSURLSessionConfiguration> NSURLSessionConfiguration::copy() const
{
    return std::shared_ptr<NSURLSessionConfiguration>(new NSURLSessionConfiguration(*this));
}

void NSURLSessionConfiguration::setTimeoutIntervalForRequest(double seconds)
{
    timeoutIntervalForRequest_ = seconds > 0 ? seconds : 60.0;
}

} // namespace platform
