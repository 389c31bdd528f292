#include "platform/net/NSMutableURLRequest.h"

namespace platform {

std::shared_ptr<NSMutableURLRequest> NSMutableURLRequest::requestWithURL(std::shared_ptr<NSURL> URL)
{
    std::shared_ptr<NSMutableURLRequest> request(new NSMutableURLRequest());
    request->URL_ = std::move(URL);
    return request;
}

std::shared_ptr<NSMutableURLRequest> NSMutableURLRequest::
    requestWithURLCachePolicyTimeoutInterval(std::shared_ptr<NSURL> URL, NSURLRequestCachePolicy cachePolicy,
        double timeoutInterval)
{
    auto request = requestWithURL(std::move(URL));
    request->setCachePolicy(cachePolicy);
    request->setTimeoutInterval(timeoutInterval);
    return request;
}

void NSMutableURLRequest::setTimeoutInterval(double timeoutInterval)
{
    if (!(timeoutInterval > 0)) {
        timeoutInterval_ = NSURLRequestDefaultTimeoutInterval;
        timeoutIsExplicit_ = false;
        return;
    }
    timeoutInterval_ = timeoutInterval;
    timeoutIsExplicit_ = true;
}

void NSMutableURLRequest::setHTTPMethod(std::string HTTPMethod)
{
    HTTPMethod_ = HTTPMethod.empty() ? std::string("GET") : std::move(HTTPMethod);
}

void NSMutableURLRequest::setValue(const std::optional<std::string>& value, std::string_view forHTTPHeaderField)
{
    const auto found = headerFields_.find(forHTTPHeaderField);
    if (!value) {
        if (found != headerFields_.end())
            headerFields_.erase(found);
        return;
    }
    if (found != headerFields_.end())
        found->second = *value;
    else
        headerFields_.emplace(std::string(forHTTPHeaderField), *value);
}

void NSMutableURLRequest::addValue(const std::string& value, std::string_view forHTTPHeaderField)
{
    const auto found = headerFields_.find(forHTTPHeaderField);
    if (found == headerFields_.end())
        headerFields_.emplace(std::string(forHTTPHeaderField), value);
    else
        found->second += "," + value;
}

void NSMutableURLRequest::setHTTPBody(std::optional<std::string> HTTPBody)
{
    // A fresh body rather than a change to the held one: copies of this request keep theirs.
    HTTPBody_ = HTTPBody ? std::make_shared<const NSURLRequestBody>(std::move(*HTTPBody)) : nullptr;
}

void NSMutableURLRequest::setHTTPBodyPieces(std::vector<std::shared_ptr<const std::string>> pieces)
{
    HTTPBody_ = std::make_shared<const NSURLRequestBody>(std::move(pieces));
}

void NSMutableURLRequest::setHTTPBody(std::span<const std::uint8_t> bytes)
{
    setHTTPBody(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace platform
