#include "platform/net/NSURLRequest.h"

#include "platform/net/NSMutableURLRequest.h"

namespace platform {

std::shared_ptr<NSURLRequest> NSURLRequest::requestWithURL(std::shared_ptr<NSURL> URL)
{
    std::shared_ptr<NSURLRequest> request(new NSURLRequest());
    request->URL_ = std::move(URL);
    return request;
}

std::shared_ptr<NSURLRequest> NSURLRequest::requestWithURLCachePolicyTimeoutInterval(std::shared_ptr<NSURL> URL,
    NSURLRequestCachePolicy cachePolicy, double timeoutInterval)
{
    return NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(std::move(URL), cachePolicy, timeoutInterval)
        ->copy();
}

std::shared_ptr<NSURLRequest> NSURLRequest::copy() const
{
    return std::shared_ptr<NSURLRequest>(new NSURLRequest(*this));
}

std::shared_ptr<NSMutableURLRequest> NSURLRequest::mutableCopy() const
{
    return std::shared_ptr<NSMutableURLRequest>(new NSMutableURLRequest(*this));
}

const std::optional<std::string>& NSURLRequest::HTTPBody() const
{
    static const std::optional<std::string> noBody;
    return HTTPBody_ ? *HTTPBody_ : noBody;
}

std::optional<std::string> NSURLRequest::valueForHTTPHeaderField(std::string_view field) const
{
    const auto found = headerFields_.find(field);
    if (found == headerFields_.end())
        return std::nullopt;
    return found->second;
}

} // namespace platform
