#pragma once

// The status line and header fields of an HTTP reply, as the loader hands them to completions
// and delegates. Immutable; shared freely between threads.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/Forward.h"
#include "platform/net/HTTPHeaderFields.h"

namespace platform {

inline constexpr long long NSURLResponseUnknownLength = -1;

class NSHTTPURLResponse {
public:
    // Repeated fields arrive joined with ", " in one entry, as the platform presents them.
    static std::shared_ptr<NSHTTPURLResponse> initWithURL(std::shared_ptr<NSURL> URL, long statusCode,
        std::string HTTPVersion, HTTPHeaderFields headerFields);

    const std::shared_ptr<NSURL>& URL() const { return URL_; }
    long statusCode() const { return statusCode_; }
    const std::string& HTTPVersion() const { return HTTPVersion_; }
    const HTTPHeaderFields& allHeaderFields() const { return headerFields_; }
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;
    // "Content-Length" when it reads as a number, else `NSURLResponseUnknownLength`.
    long long expectedContentLength() const { return expectedContentLength_; }
    // From "Content-Type": the media type in lower case, and its "charset" parameter.
    const std::optional<std::string>& MIMEType() const { return MIMEType_; }
    const std::optional<std::string>& textEncodingName() const { return textEncodingName_; }

private:
    NSHTTPURLResponse() = default;

    std::shared_ptr<NSURL> URL_;
    long statusCode_ = 0;
    std::string HTTPVersion_;
    HTTPHeaderFields headerFields_;
    long long expectedContentLength_ = NSURLResponseUnknownLength;
    std::optional<std::string> MIMEType_;
    std::optional<std::string> textEncodingName_;
};

} // namespace platform
