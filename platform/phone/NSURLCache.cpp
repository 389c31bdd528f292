#include "platform/phone/NSURLCache.h"

#include "platform/foundation/ApplicationContext.h"
#include "platform/net/NSURL.h"

namespace platform {

std::shared_ptr<NSURLCache> NSURLCache::sharedURLCache()
{
    return ApplicationContext::current()->shared<NSURLCache>(
        [] { return std::shared_ptr<NSURLCache>(new NSURLCache()); });
}

std::optional<std::string> NSURLCache::keyFor(const NSURLRequest& request)
{
    if (!request.URL() || request.HTTPMethod() != "GET")
        return std::nullopt;
    return request.URL()->absoluteStringWithoutFragment();
}

std::optional<NSCachedURLResponse> NSURLCache::cachedResponseForRequest(const NSURLRequest& request) const
{
    const auto key = keyFor(request);
    if (!key)
        return std::nullopt;
    std::lock_guard lock(mutex_);
    for (const Entry& entry : entries_) {
        if (entry.key == *key)
            return entry.cached;
    }
    return std::nullopt;
}

void NSURLCache::storeCachedResponse(NSCachedURLResponse cachedResponse, const NSURLRequest& request)
{
    const auto key = keyFor(request);
    if (!key)
        return;
    std::lock_guard lock(mutex_);
    for (auto entry = entries_.begin(); entry != entries_.end(); ++entry) {
        if (entry->key == *key) {
            usage_ -= entry->cached.data.size();
            entries_.erase(entry);
            break;
        }
    }
    usage_ += cachedResponse.data.size();
    entries_.push_back({ *key, std::move(cachedResponse) });
    trimLocked();
}

void NSURLCache::removeCachedResponseForRequest(const NSURLRequest& request)
{
    const auto key = keyFor(request);
    if (!key)
        return;
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const Entry& entry) {
        if (entry.key != *key)
            return false;
        usage_ -= entry.cached.data.size();
        return true;
    });
}

void NSURLCache::removeAllCachedResponses()
{
    std::lock_guard lock(mutex_);
    entries_.clear();
    usage_ = 0;
}

std::size_t NSURLCache::memoryCapacity() const
{
    std::lock_guard lock(mutex_);
    return memoryCapacity_;
}

void NSURLCache::setMemoryCapacity(std::size_t bytes)
{
    std::lock_guard lock(mutex_);
    memoryCapacity_ = bytes;
    trimLocked();
}

std::size_t NSURLCache::currentMemoryUsage() const
{
    std::lock_guard lock(mutex_);
    return usage_;
}

void NSURLCache::trimLocked()
{
    while (usage_ > memoryCapacity_ && !entries_.empty()) {
        usage_ -= entries_.front().cached.data.size();
        entries_.pop_front();
    }
}

} // namespace platform
