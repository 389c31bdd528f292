#include "platform/phone/NSHTTPCookie.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/dispatch/RunLoop.h"
#include "platform/phone/detail/HTTPDate.h"

namespace platform {

namespace {

std::string lowerCase(std::string_view text)
{
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) { return std::tolower(c); });
    return lowered;
}

std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool isTokenCharacter(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u <= 32 || u >= 127)
        return false;
    return std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

bool isToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), isTokenCharacter); }

// Whether the text after a comma of a joined Set-Cookie field starts a new cookie ("name=..."),
// rather than continuing an Expires date ("Wed, 21 Oct 2015 ...").
bool startsCookie(std::string_view rest)
{
    rest = trim(rest);
    const std::size_t end = rest.find_first_of(";,");
    const std::string_view first = rest.substr(0, end);
    const std::size_t equals = first.find('=');
    return equals != std::string_view::npos && isToken(trim(first.substr(0, equals)));
}

std::vector<std::string_view> splitJoinedSetCookie(std::string_view field)
{
    std::vector<std::string_view> cookies;
    std::size_t start = 0;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != ',' || !startsCookie(field.substr(i + 1)))
            continue;
        cookies.push_back(field.substr(start, i - start));
        start = i + 1;
    }
    cookies.push_back(field.substr(start));
    return cookies;
}

bool isIPAddress(std::string_view host)
{
    return host.find(':') != std::string_view::npos || std::all_of(host.begin(), host.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) || c == '.';
    });
}

bool domainMatches(std::string_view host, std::string_view domain)
{
    if (host == domain)
        return true;
    if (isIPAddress(host) || host.size() <= domain.size())
        return false;
    return host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.';
}

std::string defaultPath(const NSURL& URL)
{
    const std::string path = URL.path();
    const std::size_t slash = path.rfind('/');
    if (path.empty() || path.front() != '/' || slash == 0 || slash == std::string::npos)
        return "/";
    return path.substr(0, slash);
}

std::shared_ptr<NSHTTPCookie> parseSetCookie(std::string_view text, const NSURL& URL, double now)
{
    const std::string host = lowerCase(URL.host().value_or(""));
    std::size_t semicolon = text.find(';');
    const std::string_view pair = trim(text.substr(0, semicolon));
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos || host.empty())
        return nullptr;
    NSHTTPCookie::Properties properties;
    properties.name = std::string(trim(pair.substr(0, equals)));
    properties.value = std::string(trim(pair.substr(equals + 1)));
    if (!isToken(properties.name))
        return nullptr;
    properties.domain = host;
    properties.path = defaultPath(URL);
    std::optional<double> maxAge;
    while (semicolon != std::string_view::npos) {
        const std::size_t next = text.find(';', semicolon + 1);
        const std::string_view attribute = trim(text.substr(semicolon + 1, next - semicolon - 1));
        semicolon = next;
        const std::size_t attributeEquals = attribute.find('=');
        const std::string key = lowerCase(trim(attribute.substr(0, attributeEquals)));
        const std::string_view value = attributeEquals == std::string_view::npos
            ? std::string_view()
            : trim(attribute.substr(attributeEquals + 1));
        if (key == "domain" && !value.empty()) {
            std::string domain = lowerCase(value);
            if (domain.front() == '.')
                domain.erase(0, 1);
            if (!domainMatches(host, domain))
                return nullptr;
            properties.domain = domain == host && isIPAddress(host) ? domain : "." + domain;
        } else if (key == "path" && !value.empty() && value.front() == '/') {
            properties.path = std::string(value);
        } else if (key == "expires") {
            if (const auto date = detail::parseHTTPDate(value))
                properties.expiresDate = *date;
        } else if (key == "max-age") {
            long seconds = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (error == std::errc() && end == value.data() + value.size())
                maxAge = static_cast<double>(seconds);
        } else if (key == "secure") {
            properties.secure = true;
        } else if (key == "httponly") {
            properties.HTTPOnly = true;
        }
    }
    // Max-Age wins over Expires; a non-positive one expires the cookie at once.
    if (maxAge)
        properties.expiresDate = *maxAge <= 0 ? now - 1 : now + *maxAge;
    return NSHTTPCookie::cookieWithProperties(std::move(properties));
}

} // namespace

std::shared_ptr<NSHTTPCookie> NSHTTPCookie::cookieWithProperties(Properties properties)
{
    if (properties.name.empty() || properties.domain.empty())
        return nullptr;
    properties.domain = lowerCase(properties.domain);
    if (properties.path.empty())
        properties.path = "/";
    return std::shared_ptr<NSHTTPCookie>(new NSHTTPCookie(std::move(properties)));
}

std::vector<std::shared_ptr<NSHTTPCookie>> NSHTTPCookie::cookiesWithResponseHeaderFields(const HTTPHeaderFields&
                                                                                             headerFields,
    const std::shared_ptr<NSURL>& URL)
{
    std::vector<std::shared_ptr<NSHTTPCookie>> cookies;
    const auto field = headerFields.find("Set-Cookie");
    if (!URL || field == headerFields.end())
        return cookies;
    const double now = RunLoop::main().now();
    for (std::string_view one : splitJoinedSetCookie(field->second)) {
        if (auto cookie = parseSetCookie(one, *URL, now))
            cookies.push_back(std::move(cookie));
    }
    return cookies;
}

HTTPHeaderFields NSHTTPCookie::requestHeaderFieldsWithCookies(const std::vector<std::shared_ptr<NSHTTPCookie>>& cookies)
{
    std::string joined;
    for (const auto& cookie : cookies) {
        if (!cookie)
            continue;
        if (!joined.empty())
            joined += "; ";
        joined += cookie->name() + "=" + cookie->value();
    }
    if (joined.empty())
        return {};
    return { { "Cookie", joined } };
}

bool NSHTTPCookie::matchesURL(const NSURL& URL) const
{
    const std::string host = lowerCase(URL.host().value_or(""));
    if (host.empty())
        return false;
    const std::string& domain = properties_.domain;
    const bool domainOK
        = domain.front() == '.' ? domainMatches(host, std::string_view(domain).substr(1)) : host == domain;
    if (!domainOK)
        return false;
    if (properties_.secure && lowerCase(URL.scheme().value_or("")) != "https")
        return false;
    std::string path = URL.path();
    if (path.empty())
        path = "/";
    const std::string& cookiePath = properties_.path;
    if (path == cookiePath)
        return true;
    return path.starts_with(cookiePath) && (cookiePath.back() == '/' || path[cookiePath.size()] == '/');
}

bool NSHTTPCookie::isExpiredAt(double now) const { return properties_.expiresDate && *properties_.expiresDate <= now; }

bool NSHTTPCookie::isSameCookieAs(const NSHTTPCookie& other) const
{
    return name() == other.name() && domain() == other.domain() && path() == other.path();
}

} // namespace platform
