#pragma once

// The settings a session is made with. A session copies its configuration when it is created, so
// changing one afterwards changes no existing session.

#include <memory>

#include "platform/net/HTTPHeaderFields.h"

namespace platform {

class NSURLSessionConfiguration {
public:
    static std::shared_ptr<NSURLSessionConfiguration> defaultSessionConfiguration();

    std::shared_ptr<NSURLSessionConfiguration> copy() const;

    // How long a task may wait for the next bytes of its reply; applies to requests that do not
    // give their own time-out. Not positive leaves the default of 60 s.
    double timeoutIntervalForRequest() const { return timeoutIntervalForRequest_; }
    void setTimeoutIntervalForRequest(double seconds);
    // Sent with every request of the session that does not set the same field itself.
    const HTTPHeaderFields& HTTPAdditionalHeaders() const { return HTTPAdditionalHeaders_; }
    void setHTTPAdditionalHeaders(HTTPHeaderFields headers) { HTTPAdditionalHeaders_ = std::move(headers); }

private:
    NSURLSessionConfiguration() = default;

    double timeoutIntervalForRequest_ = 60.0;
    HTTPHeaderFields HTTPAdditionalHeaders_;
};

} // namespace platform
