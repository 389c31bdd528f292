#pragma once

// A request to load an address: URL, method, header fields, body, time-out and cache policy.
// `NSURLRequest` is the immutable form that sessions and tasks hand out; `NSMutableURLRequest`
// (its own header) adds the setters. A session copies the request it is given, so changing a
// mutable request after making a task from it does not change the task.
//
// Bodies are bytes held in a `std::string`, as foundation's JSON writer hands them out. A body is
// never changed in place once set, so copies of a request share it: a session's copies and the
// transfer that sends it cost no copy of a large upload.
// Caching is not done by this loader: the cache policy is recorded and handed back, nothing more.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/Forward.h"
#include "platform/net/HTTPHeaderFields.h"

namespace platform {

enum NSURLRequestCachePolicy : unsigned long {
    NSURLRequestUseProtocolCachePolicy = 0,
    NSURLRequestReloadIgnoringLocalCacheData = 1,
    NSURLRequestReloadIgnoringCacheData = NSURLRequestReloadIgnoringLocalCacheData,
    NSURLRequestReturnCacheDataElseLoad = 2,
    NSURLRequestReturnCacheDataDontLoad = 3,
    NSURLRequestReloadIgnoringLocalAndRemoteCacheData = 4,
    NSURLRequestReloadRevalidatingCacheData = 5,
};

inline constexpr double NSURLRequestDefaultTimeoutInterval = 60.0;

class NSURLRequest {
public:
    static std::shared_ptr<NSURLRequest> requestWithURL(std::shared_ptr<NSURL> URL);
    static std::shared_ptr<NSURLRequest> requestWithURLCachePolicyTimeoutInterval(std::shared_ptr<NSURL> URL,
        NSURLRequestCachePolicy cachePolicy, double timeoutInterval);

    virtual ~NSURLRequest() = default;

    std::shared_ptr<NSURLRequest> copy() const;
    std::shared_ptr<NSMutableURLRequest> mutableCopy() const;

    const std::shared_ptr<NSURL>& URL() const { return URL_; }
    NSURLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
    double timeoutInterval() const { return timeoutInterval_; }
    // Whether the time-out was given for this request rather than left at its default; a session
    // applies its own configured time-out to a request that leaves it at the default.
    bool hasExplicitTimeoutInterval() const { return timeoutIsExplicit_; }
    const std::string& HTTPMethod() const { return HTTPMethod_; }
    const HTTPHeaderFields& allHTTPHeaderFields() const { return headerFields_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    const std::optional<std::string>& HTTPBody() const;
    // The body as held, for the loader to keep while it sends it; null when there is none.
    const std::shared_ptr<const std::optional<std::string>>& sharedHTTPBody() const { return HTTPBody_; }

protected:
    NSURLRequest() = default;
    NSURLRequest(const NSURLRequest&) = default;
    NSURLRequest& operator=(const NSURLRequest&) = default;

    std::shared_ptr<NSURL> URL_;
    NSURLRequestCachePolicy cachePolicy_ = NSURLRequestUseProtocolCachePolicy;
    double timeoutInterval_ = NSURLRequestDefaultTimeoutInterval;
    bool timeoutIsExplicit_ = false;
    std::string HTTPMethod_ = "GET";
    HTTPHeaderFields headerFields_;
    // Null stands for no body.
    std::shared_ptr<const std::optional<std::string>> HTTPBody_;
};

} // namespace platform
