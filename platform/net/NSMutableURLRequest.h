#pragma once

// The changeable form of a request (see NSURLRequest.h).
//
//   auto request = NSMutableURLRequest::requestWithURL(NSURL::URLWithString(address));
//   request->setHTTPMethod("POST");
//   request->setValue(pin, "pin");
//   request->setHTTPBody("a=1&b=2");

#include <cstdint>
#include <span>
#include <vector>

#include "platform/net/NSURLRequest.h"

namespace platform {

class NSMutableURLRequest : public NSURLRequest {
public:
    static std::shared_ptr<NSMutableURLRequest> requestWithURL(std::shared_ptr<NSURL> URL);
    static std::shared_ptr<NSMutableURLRequest> requestWithURLCachePolicyTimeoutInterval(std::shared_ptr<NSURL> URL,
        NSURLRequestCachePolicy cachePolicy, double timeoutInterval);

    void setURL(std::shared_ptr<NSURL> URL) { URL_ = std::move(URL); }
    void setCachePolicy(NSURLRequestCachePolicy cachePolicy) { cachePolicy_ = cachePolicy; }
    // A time-out that is not positive leaves the default in force.
    void setTimeoutInterval(double timeoutInterval);
    // An empty method leaves "GET".
    void setHTTPMethod(std::string HTTPMethod);
    void setAllHTTPHeaderFields(HTTPHeaderFields headerFields) { headerFields_ = std::move(headerFields); }
    // Sets or, for a null value, removes a field; names compare without regard to case.
    void setValue(const std::optional<std::string>& value, std::string_view forHTTPHeaderField);
    // Appends to a field's value, separated by ",", as HTTP joins repeated fields.
    void addValue(const std::string& value, std::string_view forHTTPHeaderField);
    void setHTTPBody(std::optional<std::string> HTTPBody);
    void setHTTPBody(std::span<const std::uint8_t> bytes);
    // A body sent as these pieces one after the other, sharing them rather than copying: for a
    // form around a large part the sender keeps. Null pieces are left out.
    void setHTTPBodyPieces(std::vector<std::shared_ptr<const std::string>> pieces);

private:
    friend class NSURLRequest;
    NSMutableURLRequest() = default;
    explicit NSMutableURLRequest(const NSURLRequest& other)
        : NSURLRequest(other)
    {
    }
};

} // namespace platform
