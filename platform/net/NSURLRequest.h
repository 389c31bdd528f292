#pragma once

// A request to load an address: URL, method, header fields, body, time-out and cache policy.
// `NSURLRequest` is the immutable form that sessions and tasks hand out; `NSMutableURLRequest`
// (its own header) adds the setters. A session copies the request it is given, so changing a
// mutable request after making a task from it does not change the task.
//
// Bodies are bytes held in a `std::string`, as foundation's JSON writer hands them out, or pieces
// sent one after the other (`setHTTPBodyPieces`), so that a sender can share a large part it keeps,
// a picture of megabytes, instead of copying it into one joined body. A body is never changed in
// place once set, so copies of a request share it: a session's copies and the transfer that sends
// it cost no copy of a large upload.
// Caching is not done by this loader: the cache policy is recorded and handed back, nothing more.

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// A request's body as it is held: one run of bytes, or pieces in order.
class NSURLRequestBody {
public:
    explicit NSURLRequestBody(std::string bytes);
    // Null pieces are left out.
    explicit NSURLRequestBody(std::vector<std::shared_ptr<const std::string>> pieces);

    std::size_t size() const { return size_; }
    // Copies at most `length` bytes from `offset` on into `out`; returns how many, 0 at the end.
    std::size_t read(std::size_t offset, char* out, std::size_t length) const;
    // The bytes in place when the body is one run; null for pieces, which are read with `read`.
    const std::string* contiguous() const { return pieces_.empty() ? &*joined_ : nullptr; }
    // The body as one run. Pieces are joined on the first call only, and only for a reader that
    // asks: the loader sends them as they are.
    const std::optional<std::string>& joined() const;

private:
    std::vector<std::shared_ptr<const std::string>> pieces_;
    std::size_t size_ = 0;
    mutable std::once_flag joinOnce_;
    mutable std::optional<std::string> joined_;
};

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
    const std::shared_ptr<const NSURLRequestBody>& sharedHTTPBody() const { return HTTPBody_; }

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
    std::shared_ptr<const NSURLRequestBody> HTTPBody_;
};

} // namespace platform
