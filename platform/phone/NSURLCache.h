#pragma once

// The current application's cache of loaded replies: the web views store the pages they fetch
// with GET, and read them back for requests whose cache policy asks for cached data
// (NSURLRequestReturnCacheDataElseLoad, NSURLRequestReturnCacheDataDontLoad). Requests under the
// default policy always load; HTTP's own freshness rules are not modelled. One cache per
// application (see ApplicationContext), in memory, dropping the oldest replies beyond its memory
// capacity. Thread-safe.
//
//   NSURLCache::sharedURLCache()->removeAllCachedResponses();

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSURLRequest.h"

namespace platform {

struct NSCachedURLResponse {
    std::shared_ptr<NSHTTPURLResponse> response;
    std::string data;
};

class NSURLCache {
public:
    static std::shared_ptr<NSURLCache> sharedURLCache();

    NSURLCache(const NSURLCache&) = delete;
    NSURLCache& operator=(const NSURLCache&) = delete;

    std::optional<NSCachedURLResponse> cachedResponseForRequest(const NSURLRequest& request) const;
    // Only replies to GET requests with a URL are kept.
    void storeCachedResponse(NSCachedURLResponse cachedResponse, const NSURLRequest& request);
    void removeCachedResponseForRequest(const NSURLRequest& request);
    void removeAllCachedResponses();

    std::size_t memoryCapacity() const;
    void setMemoryCapacity(std::size_t bytes);
    // Bytes of the bodies held.
    std::size_t currentMemoryUsage() const;

private:
    NSURLCache() = default;
    static std::optional<std::string> keyFor(const NSURLRequest& request);
    void trimLocked();

    struct Entry {
        std::string key;
        NSCachedURLResponse cached;
    };
    mutable std::mutex mutex_;
    std::list<Entry> entries_; // oldest first
    std::size_t memoryCapacity_ = 4 * 1024 * 1024;
    std::size_t usage_ = 0;
};

} // namespace platform
