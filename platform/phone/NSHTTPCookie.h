#pragma once

// One HTTP cookie: name, value, the domain and path it is sent to, when it expires (absent: at the
// end of the session), and whether it is kept to secure connections and away from scripts.
// Made from a response's Set-Cookie fields (`cookiesWithResponseHeaderFields`) or from properties;
// written into a request's Cookie field with `requestHeaderFieldsWithCookies`. Immutable values.
//
// Domains: a cookie set without a Domain attribute is a host-only cookie, sent to that host
// alone; one with a Domain attribute is stored with a leading "." and sent to that domain and its
// subdomains, as the platform stores them.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/NSURL.h"

namespace platform {

class NSHTTPCookie {
public:
    struct Properties {
        std::string name;
        std::string value;
        std::string domain;
        std::string path = "/";
        // Seconds since 1970 (the platform's wall clock); absent for a session cookie.
        std::optional<double> expiresDate;
        bool secure = false;
        bool HTTPOnly = false;
    };

    // Null without a name or a domain.
    static std::shared_ptr<NSHTTPCookie> cookieWithProperties(Properties properties);
    // Every well-formed cookie of the Set-Cookie fields (also when several arrived joined with
    // ", "), with the response's URL filling in a missing domain and path; malformed ones are
    // skipped, and so are ones whose Domain does not cover the URL's host.
    static std::vector<std::shared_ptr<NSHTTPCookie>> cookiesWithResponseHeaderFields(const HTTPHeaderFields&
                                                                                          headerFields,
        const std::shared_ptr<NSURL>& URL);
    // {"Cookie": "a=1; b=2"}, or no fields for no cookies.
    static HTTPHeaderFields requestHeaderFieldsWithCookies(const std::vector<std::shared_ptr<NSHTTPCookie>>& cookies);

    const std::string& name() const { return properties_.name; }
    const std::string& value() const { return properties_.value; }
    const std::string& domain() const { return properties_.domain; }
    const std::string& path() const { return properties_.path; }
    const std::optional<double>& expiresDate() const { return properties_.expiresDate; }
    bool isSessionOnly() const { return !properties_.expiresDate; }
    bool isSecure() const { return properties_.secure; }
    bool isHTTPOnly() const { return properties_.HTTPOnly; }

    // Whether the cookie goes with a request to `URL` (domain, path and secure rules).
    bool matchesURL(const NSURL& URL) const;
    bool isExpiredAt(double now) const;
    // Name, domain and path: a cookie replaces a stored one with the same three.
    bool isSameCookieAs(const NSHTTPCookie& other) const;

private:
    explicit NSHTTPCookie(Properties properties)
        : properties_(std::move(properties))
    {
    }

    Properties properties_;
};

} // namespace platform
