#include "platform/net/NSURL.h"

#include "platform/foundation/NSStringEscaping.h"

#include "base/Hex.h"

namespace platform {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool isSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }

// Every character of `part` is unreserved, a sub-delimiter, one of `extra`, or part of a
// well-formed percent escape.
bool isWellFormed(std::string_view part, std::string_view extra)
{
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '%') {
            if (i + 2 >= part.size() || base::hexDigitValue(part[i + 1]) < 0 || base::hexDigitValue(part[i + 2]) < 0)
                return false;
            i += 2;
            continue;
        }
        if (isUnreserved(c) || isSubDelim(c) || extra.find(c) != std::string_view::npos)
            continue;
        return false;
    }
    return true;
}

bool isValidScheme(std::string_view scheme)
{
    if (scheme.empty() || !isAlpha(scheme[0]))
        return false;
    for (char c : scheme) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

bool isValidIPLiteral(std::string_view inside)
{
    if (inside.empty())
        return false;
    for (char c : inside) {
        if (base::hexDigitValue(c) < 0 && c != ':' && c != '.')
            return false;
    }
    return inside.find(':') != std::string_view::npos;
}

} // namespace

std::shared_ptr<NSURL> NSURL::URLWithString(std::string_view text)
{
    if (text.empty())
        return nullptr;
    std::shared_ptr<NSURL> url(new NSURL());
    url->text_ = std::string(text);

    std::string_view rest = text;
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        const std::string_view fragment = rest.substr(hash + 1);
        if (!isWellFormed(fragment, ":@/?"))
            return nullptr;
        url->fragment_ = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        const std::string_view query = rest.substr(question + 1);
        if (!isWellFormed(query, ":@/?"))
            return nullptr;
        url->query_ = std::string(query);
        rest = rest.substr(0, question);
    }

    // A scheme ends at the first ":" that comes before any "/"; a first path segment holding a
    // ":" without a valid scheme in front is not a reference at all.
    const auto colon = rest.find(':');
    const auto slash = rest.find('/');
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        const std::string_view scheme = rest.substr(0, colon);
        if (!isValidScheme(scheme))
            return nullptr;
        url->scheme_ = std::string(scheme);
        rest = rest.substr(colon + 1);
    }

    if (rest.starts_with("//")) {
        rest = rest.substr(2);
        const auto authorityEnd = rest.find('/');
        std::string_view authority = rest.substr(0, authorityEnd);
        rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

        if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
            const std::string_view userInfo = authority.substr(0, at);
            if (!isWellFormed(userInfo, ":"))
                return nullptr;
            const auto split = userInfo.find(':');
            url->user_ = std::string(userInfo.substr(0, split));
            if (split != std::string_view::npos)
                url->password_ = std::string(userInfo.substr(split + 1));
            authority = authority.substr(at + 1);
        }

        std::string_view hostPart = authority;
        std::string_view portPart;
        bool hasPort = false;
        if (authority.starts_with("[")) {
            const auto close = authority.find(']');
            if (close == std::string_view::npos || !isValidIPLiteral(authority.substr(1, close - 1)))
                return nullptr;
            hostPart = authority.substr(1, close - 1);
            const std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':')
                    return nullptr;
                portPart = after.substr(1);
                hasPort = true;
            }
        } else {
            if (const auto portColon = authority.rfind(':'); portColon != std::string_view::npos) {
                hostPart = authority.substr(0, portColon);
                portPart = authority.substr(portColon + 1);
                hasPort = true;
            }
            if (!isWellFormed(hostPart, ""))
                return nullptr;
        }
        if (hasPort && !portPart.empty()) {
            long port = 0;
            for (char c : portPart) {
                if (!isDigit(c))
                    return nullptr;
                port = port * 10 + (c - '0');
                if (port > 65535)
                    return nullptr;
            }
            url->port_ = port;
        }
        url->host_ = std::string(hostPart);
    }

    if (!isWellFormed(rest, ":@/"))
        return nullptr;
    url->rawPath_ = std::string(rest);
    return url;
}

std::string NSURL::path() const
{
    std::string path = rawPath_;
    if (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // A path whose escapes do not decode to UTF-8 is answered as written rather than lost.
    if (auto decoded = NSString::stringByRemovingPercentEncoding(path))
        return *decoded;
    return path;
}

std::string NSURL::absoluteStringWithoutFragment() const
{
    const auto hash = text_.find('#');
    return hash == std::string::npos ? text_ : text_.substr(0, hash);
}

} // namespace platform
