#pragma once

// The remote-image cache: decoded images in memory and their downloaded bytes in files, both keyed
// by the image's address. The files live in the application's Library/Caches, one per key, named
// by the MD5 digest of the key, so they outlive the process as the platform's caches do.
//
// Files are read and written on the cache's own serial queue; a look-up answers from memory at
// once and otherwise reads and decodes the file there and answers on the main queue. The memory
// side is guarded by a lock and may be used from any thread.
//
//   SDImageCache::sharedImageCache()->queryDiskCacheForKey(key, [](auto image, auto cacheType) { ... });

#include "platform/dispatch/DispatchQueue.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

class UIImage;
class SDWebImageOperation;

enum SDImageCacheType {
    // The image came from the network.
    SDImageCacheTypeNone,
    SDImageCacheTypeDisk,
    SDImageCacheTypeMemory,
};

class SDImageCache : public std::enable_shared_from_this<SDImageCache> {
public:
    using QueryCompletedBlock = std::function<void(std::shared_ptr<const UIImage> image, SDImageCacheType cacheType)>;

    // The current application's cache, in its Library/Caches.
    static std::shared_ptr<SDImageCache> sharedImageCache();
    // A cache keeping its files in `diskCachePath` (made when the first file is written).
    static std::shared_ptr<SDImageCache> create(std::filesystem::path diskCachePath);

    ~SDImageCache();
    SDImageCache(const SDImageCache&) = delete;
    SDImageCache& operator=(const SDImageCache&) = delete;

    // Keeps the image in memory and, with `toDisk` and bytes, writes the bytes to the key's file.
    void storeImage(std::shared_ptr<const UIImage> image, std::optional<std::string> imageData, const std::string& key,
        bool toDisk);
    std::shared_ptr<const UIImage> imageFromMemoryCacheForKey(const std::string& key) const;
    // Answers at once from memory (before returning, with null operation); otherwise reads the
    // file on the cache's queue and answers on the main queue, unless the returned operation was
    // cancelled first. A miss answers (null, SDImageCacheTypeNone).
    std::shared_ptr<SDWebImageOperation> queryDiskCacheForKey(const std::string& key, QueryCompletedBlock doneBlock);
    void clearMemory();
    // Waits until the file work queued so far is done (tests read the files afterwards).
    void waitForDiskWrites() const;

    const std::filesystem::path& diskCachePath() const { return diskCachePath_; }
    // The key's file name: the lower-case hexadecimal MD5 digest of the key.
    static std::string cachedFileNameForKey(const std::string& key);
    std::filesystem::path defaultCachePathForKey(const std::string& key) const;

private:
    explicit SDImageCache(std::filesystem::path diskCachePath);
    // Reads and decodes the key's file on the calling thread, keeping the image in memory.
    std::shared_ptr<const UIImage> imageFromDiskCacheForKey(const std::string& key);

    const std::filesystem::path diskCachePath_;
    const std::shared_ptr<DispatchQueue> ioQueue_;
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const UIImage>> memoryCache_;
};

} // namespace platform
