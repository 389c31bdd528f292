#pragma once

// Brings a remote picture by its address: from the image cache's memory at once, else from its
// files, else from the network through the downloader, storing what was downloaded in both. An
// address whose download failed is remembered and not asked for again unless the options say to
// retry (a missing network, a time-out or a cancellation does not count as a failure).
//
// Main thread: asks are made and complete there. Each ask returns an operation; once it is
// cancelled its completion never runs. One manager per application process (see Process.h).

#include "platform/foundation/NSError.h"
#include "platform/libs/SDImageCache.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace platform {

class NSURL;
class SDWebImageDownloader;
class SDWebImageOperation;
class UIImage;

using SDWebImageOptions = unsigned;
enum : SDWebImageOptions {
    // Ask again for an address that failed before.
    SDWebImageRetryFailed = 1 << 0,
    // Decode at low priority.
    SDWebImageLowPriority = 1 << 1,
    // Accepted; the picture is shown once it has arrived whole.
    SDWebImageProgressiveDownload = 1 << 3,
};

// (image, error, cacheType, finished, imageURL)
using SDWebImageCompletionWithFinishedBlock = std::function<void(std::shared_ptr<const UIImage> image,
    std::optional<NSError> error, SDImageCacheType cacheType, bool finished, std::shared_ptr<NSURL> imageURL)>;

class SDWebImageManager : public std::enable_shared_from_this<SDWebImageManager> {
public:
    // The current application's manager, over its shared image cache.
    static std::shared_ptr<SDWebImageManager> sharedManager();
    static std::shared_ptr<SDWebImageManager> create(std::shared_ptr<SDImageCache> imageCache,
        std::shared_ptr<SDWebImageDownloader> imageDownloader);

    ~SDWebImageManager();
    SDWebImageManager(const SDWebImageManager&) = delete;
    SDWebImageManager& operator=(const SDWebImageManager&) = delete;

    // Completes once (at once when the answer is at hand: from memory, or for a null or failed
    // address), unless the returned operation is cancelled first.
    std::shared_ptr<SDWebImageOperation> downloadImageWithURL(const std::shared_ptr<NSURL>& url,
        SDWebImageOptions options, SDWebImageCompletionWithFinishedBlock completedBlock);

    const std::shared_ptr<SDImageCache>& imageCache() const { return imageCache_; }
    std::string cacheKeyForURL(const std::shared_ptr<NSURL>& url) const;
    bool isFailedURL(const std::shared_ptr<NSURL>& url) const;
    // Cancels every ask under way.
    void cancelAll();
    bool isRunning() const { return !runningOperations_.empty(); }

private:
    class CombinedOperation;

    SDWebImageManager(std::shared_ptr<SDImageCache> imageCache, std::shared_ptr<SDWebImageDownloader> imageDownloader);
    void download(const std::shared_ptr<CombinedOperation>& operation, const std::shared_ptr<NSURL>& url,
        SDWebImageOptions options, SDWebImageCompletionWithFinishedBlock completedBlock);
    // The ask is over: it no longer counts as running.
    void forget(const SDWebImageOperation* operation);

    std::shared_ptr<SDImageCache> imageCache_;
    std::shared_ptr<SDWebImageDownloader> imageDownloader_;
    std::set<std::string> failedURLs_;
    std::set<std::shared_ptr<CombinedOperation>> runningOperations_;
};

} // namespace platform
