#include "platform/net/NSHTTPURLResponse.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string lowered(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
        [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

} // namespace

std::shared_ptr<NSHTTPURLResponse> NSHTTPURLResponse::initWithURL(std::shared_ptr<NSURL> URL, long statusCode,
    std::string HTTPVersion, HTTPHeaderFields headerFields)
{
    std::shared_ptr<NSHTTPURLResponse> response(new NSHTTPURLResponse());
    response->URL_ = std::move(URL);
    response->statusCode_ = statusCode;
    response->HTTPVersion_ = std::move(HTTPVersion);
    response->headerFields_ = std::move(headerFields);

    if (auto length = response->valueForHTTPHeaderField("Content-Length")) {
        const std::string_view digits = trim(*length);
        long long value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error == std::errc() && end == digits.data() + digits.size() && value >= 0)
            response->expectedContentLength_ = value;
    }

    if (auto contentType = response->valueForHTTPHeaderField("Content-Type")) {
        std::string_view rest = *contentType;
        const auto semicolon = rest.find(';');
        const std::string_view mediaType = trim(rest.substr(0, semicolon));
        if (!mediaType.empty())
            response->MIMEType_ = lowered(mediaType);
        while (semicolon != std::string_view::npos && !rest.empty()) {
            const auto next = rest.find(';');
            if (next == std::string_view::npos)
                break;
            rest = rest.substr(next + 1);
            const std::string_view parameter = trim(rest.substr(0, rest.find(';')));
            const auto equals = parameter.find('=');
            if (equals == std::string_view::npos || lowered(trim(parameter.substr(0, equals))) != "charset")
                continue;
            std::string_view value = trim(parameter.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            if (!value.empty())
                response->textEncodingName_ = lowered(value);
            break;
        }
    }
    return response;
}

std::optional<std::string> NSHTTPURLResponse::valueForHTTPHeaderField(std::string_view field) const
{
    const auto found = headerFields_.find(field);
    if (found == headerFields_.end())
        return std::nullopt;
    return found->second;
}

} // namespace platform
