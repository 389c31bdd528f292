#include "platform/libs/SDWebImageManager.h"

#include "platform/foundation/ApplicationContext.h"
#include "platform/libs/SDWebImageDownloader.h"
#include "platform/libs/SDWebImageOperation.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLError.h"

#include <vector>

namespace platform {

namespace {
// The platform's code for an address that is known not to answer.
constexpr long kFileDoesNotExist = -1100;

// Failures that say nothing about the address itself.
bool isPassingFailure(const NSError& error)
{
    return error.domain() == NSURLErrorDomain
        && (error.code() == NSURLErrorNotConnectedToInternet || error.code() == NSURLErrorCancelled
            || error.code() == NSURLErrorTimedOut);
}
} // namespace

// A cache look-up followed, on a miss, by a download; cancelling it calls off whichever runs.
class SDWebImageManager::CombinedOperation : public SDWebImageOperation {
public:
    explicit CombinedOperation(std::weak_ptr<SDWebImageManager> manager)
        : manager_(std::move(manager))
    {
    }

    void cancel() override
    {
        if (isCancelled())
            return;
        SDWebImageOperation::cancel();
        if (cacheOperation)
            cacheOperation->cancel();
        if (downloadOperation)
            downloadOperation->cancel();
        if (auto manager = manager_.lock())
            manager->forget(this);
    }

    std::shared_ptr<SDWebImageOperation> cacheOperation;
    std::shared_ptr<SDWebImageOperation> downloadOperation;

private:
    std::weak_ptr<SDWebImageManager> manager_;
};

std::shared_ptr<SDWebImageManager> SDWebImageManager::sharedManager()
{
    return ApplicationContext::current()->shared<SDWebImageManager>(
        [] { return create(SDImageCache::sharedImageCache(), SDWebImageDownloader::sharedDownloader()); });
}

std::shared_ptr<SDWebImageManager> SDWebImageManager::create(std::shared_ptr<SDImageCache> imageCache,
    std::shared_ptr<SDWebImageDownloader> imageDownloader)
{
    return std::shared_ptr<SDWebImageManager>(new SDWebImageManager(std::move(imageCache), std::move(imageDownloader)));
}

SDWebImageManager::SDWebImageManager(std::shared_ptr<SDImageCache> imageCache,
    std::shared_ptr<SDWebImageDownloader> imageDownloader)
    : imageCache_(std::move(imageCache))
    , imageDownloader_(std::move(imageDownloader))
{
}

SDWebImageManager::~SDWebImageManager() = default;

std::string SDWebImageManager::cacheKeyForURL(const std::shared_ptr<NSURL>& url) const
{
    return url ? url->absoluteString() : std::string();
}

bool SDWebImageManager::isFailedURL(const std::shared_ptr<NSURL>& url) const
{
    return url && failedURLs_.contains(cacheKeyForURL(url));
}

std::shared_ptr<SDWebImageOperation> SDWebImageManager::downloadImageWithURL(const std::shared_ptr<NSURL>& url,
    SDWebImageOptions options, SDWebImageCompletionWithFinishedBlock completedBlock)
{
    auto operation = std::make_shared<CombinedOperation>(weak_from_this());
    if (!completedBlock)
        completedBlock = [](auto&&...) {};
    if (!url) {
        completedBlock(nullptr,
            NSError::errorWithDomain("SDWebImageErrorDomain", -1,
                { { NSLocalizedDescriptionKey, "Trying to load a nil url" } }),
            SDImageCacheTypeNone, true, url);
        return operation;
    }
    if (isFailedURL(url) && !(options & SDWebImageRetryFailed)) {
        completedBlock(nullptr,
            NSError::errorWithDomain(NSURLErrorDomain, kFileDoesNotExist,
                { { NSLocalizedDescriptionKey, "The picture failed to load before and is not asked for again" },
                    { NSURLErrorFailingURLStringErrorKey, url->absoluteString() } }),
            SDImageCacheTypeNone, true, url);
        return operation;
    }

    runningOperations_.insert(operation);
    std::weak_ptr<SDWebImageManager> weak = weak_from_this();
    operation->cacheOperation = imageCache_->queryDiskCacheForKey(cacheKeyForURL(url),
        [weak, operation, url, options, completedBlock](std::shared_ptr<const UIImage> image,
            SDImageCacheType cacheType) {
            auto self = weak.lock();
            if (!self || operation->isCancelled())
                return;
            if (image) {
                self->forget(operation.get());
                completedBlock(std::move(image), std::nullopt, cacheType, true, url);
                return;
            }
            self->download(operation, url, options, completedBlock);
        });
    return operation;
}

void SDWebImageManager::download(const std::shared_ptr<CombinedOperation>& operation, const std::shared_ptr<NSURL>& url,
    SDWebImageOptions options, SDWebImageCompletionWithFinishedBlock completedBlock)
{
    std::weak_ptr<SDWebImageManager> weak = weak_from_this();
    const std::string key = cacheKeyForURL(url);
    operation->downloadOperation = imageDownloader_->downloadImageWithURL(url, (options & SDWebImageLowPriority) != 0,
        [weak, operation, url, options, key,
            completedBlock = std::move(completedBlock)](std::shared_ptr<const UIImage> image,
            std::optional<std::string> data, std::optional<NSError> error, bool) {
            auto self = weak.lock();
            if (!self || operation->isCancelled())
                return;
            self->forget(operation.get());
            if (error) {
                if (!isPassingFailure(*error))
                    self->failedURLs_.insert(key);
                completedBlock(nullptr, std::move(error), SDImageCacheTypeNone, true, url);
                return;
            }
            self->failedURLs_.erase(key);
            self->imageCache_->storeImage(image, std::move(data), key, true);
            completedBlock(std::move(image), std::nullopt, SDImageCacheTypeNone, true, url);
        });
}

void SDWebImageManager::forget(const SDWebImageOperation* operation)
{
    std::erase_if(runningOperations_, [operation](const auto& running) { return running.get() == operation; });
}

void SDWebImageManager::cancelAll()
{
    const std::vector<std::shared_ptr<CombinedOperation>> running(runningOperations_.begin(), runningOperations_.end());
    for (const auto& operation : running)
        operation->cancel();
}

} // namespace platform
