#include "platform/phone/NSHTTPCookieStorage.h"

#include <algorithm>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"

namespace platform {

std::shared_ptr<NSHTTPCookieStorage> NSHTTPCookieStorage::sharedHTTPCookieStorage()
{
    return ApplicationContext::current()->shared<NSHTTPCookieStorage>(
        [] { return std::shared_ptr<NSHTTPCookieStorage>(new NSHTTPCookieStorage()); });
}

void NSHTTPCookieStorage::dropExpiredLocked(double now) const
{
    std::erase_if(cookies_, [now](const auto& cookie) { return cookie->isExpiredAt(now); });
}

std::vector<std::shared_ptr<NSHTTPCookie>> NSHTTPCookieStorage::cookies() const
{
    std::lock_guard lock(mutex_);
    dropExpiredLocked(RunLoop::main().now());
    return cookies_;
}

std::vector<std::shared_ptr<NSHTTPCookie>> NSHTTPCookieStorage::cookiesForURL(const std::shared_ptr<NSURL>& URL) const
{
    std::vector<std::shared_ptr<NSHTTPCookie>> matching;
    if (!URL)
        return matching;
    std::lock_guard lock(mutex_);
    dropExpiredLocked(RunLoop::main().now());
    for (const auto& cookie : cookies_) {
        if (cookie->matchesURL(*URL))
            matching.push_back(cookie);
    }
    std::stable_sort(matching.begin(), matching.end(),
        [](const auto& a, const auto& b) { return a->path().size() > b->path().size(); });
    return matching;
}

void NSHTTPCookieStorage::setCookie(const std::shared_ptr<NSHTTPCookie>& cookie)
{
    if (!cookie)
        return;
    std::lock_guard lock(mutex_);
    const auto same = std::find_if(cookies_.begin(), cookies_.end(),
        [&](const auto& stored) { return stored->isSameCookieAs(*cookie); });
    if (cookie->isExpiredAt(RunLoop::main().now())) {
        if (same != cookies_.end())
            cookies_.erase(same);
        return;
    }
    if (same != cookies_.end())
        *same = cookie;
    else
        cookies_.push_back(cookie);
}

void NSHTTPCookieStorage::setCookies(const std::vector<std::shared_ptr<NSHTTPCookie>>& cookies,
    const std::shared_ptr<NSURL>& URL, const std::shared_ptr<NSURL>& /*mainDocumentURL*/)
{
    for (const auto& cookie : cookies) {
        if (!cookie || !URL)
            continue;
        // A cookie for another site than the response's is refused, whatever made it.
        auto probe = NSHTTPCookie::Properties { cookie->name(), cookie->value(), cookie->domain(), "/", std::nullopt,
            false, false };
        const auto domainOnly = NSHTTPCookie::cookieWithProperties(std::move(probe));
        auto root = NSURL::URLWithString("http://" + URL->host().value_or("") + "/");
        if (domainOnly && root && domainOnly->matchesURL(*root))
            setCookie(cookie);
    }
}

void NSHTTPCookieStorage::deleteCookie(const std::shared_ptr<NSHTTPCookie>& cookie)
{
    if (!cookie)
        return;
    std::lock_guard lock(mutex_);
    std::erase_if(cookies_, [&](const auto& stored) { return stored->isSameCookieAs(*cookie); });
}

} // namespace platform
