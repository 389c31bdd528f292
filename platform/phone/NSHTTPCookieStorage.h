#pragma once

// The cookies of the current application: what its web views' pages were sent by Set-Cookie and
// send back, and what the application reads or clears itself. One storage per application (see
// ApplicationContext), kept in memory for the life of the application's process. A cookie
// replaces a stored one with the same name, domain and path; a cookie that arrives already expired
// removes it. Expired cookies are never answered. Thread-safe.
//
//   auto storage = NSHTTPCookieStorage::sharedHTTPCookieStorage();
//   for (const auto& cookie : storage->cookiesForURL(NSURL::URLWithString(creditPage)))
//       storage->deleteCookie(cookie);

#include <memory>
#include <mutex>
#include <vector>

#include "platform/net/NSURL.h"
#include "platform/phone/NSHTTPCookie.h"

namespace platform {

class NSHTTPCookieStorage {
public:
    static std::shared_ptr<NSHTTPCookieStorage> sharedHTTPCookieStorage();

    NSHTTPCookieStorage(const NSHTTPCookieStorage&) = delete;
    NSHTTPCookieStorage& operator=(const NSHTTPCookieStorage&) = delete;

    // In the order they were first stored.
    std::vector<std::shared_ptr<NSHTTPCookie>> cookies() const;
    // The cookies a request to `URL` carries, longer paths first.
    std::vector<std::shared_ptr<NSHTTPCookie>> cookiesForURL(const std::shared_ptr<NSURL>& URL) const;
    void setCookie(const std::shared_ptr<NSHTTPCookie>& cookie);
    // -[NSHTTPCookieStorage setCookies:forURL:mainDocumentURL:]: the cookies a response to `URL`
    // set; ones whose domain does not cover the URL are refused.
    void setCookies(const std::vector<std::shared_ptr<NSHTTPCookie>>& cookies, const std::shared_ptr<NSURL>& URL,
        const std::shared_ptr<NSURL>& mainDocumentURL);
    // Removes the stored cookie with the same name, domain and path.
    void deleteCookie(const std::shared_ptr<NSHTTPCookie>& cookie);

private:
    NSHTTPCookieStorage() = default;
    void dropExpiredLocked(double now) const;

    mutable std::mutex mutex_;
    mutable std::vector<std::shared_ptr<NSHTTPCookie>> cookies_;
};

} // namespace platform
