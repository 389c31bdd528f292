#include "platform/libs/SDImageCache.h"

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/libs/SDWebImageDecoder.h"
#include "platform/libs/SDWebImageOperation.h"
#include "platform/uikit/UIImage.h"

#include "base/Hex.h"

#include <openssl/evp.h>

#include <span>

namespace platform {

namespace {
// The folder of the shared cache inside Library/Caches.
constexpr char kCacheFolder[] = "WebImageCache.default";
} // namespace

std::shared_ptr<SDImageCache> SDImageCache::sharedImageCache()
{
    return ApplicationContext::current()->shared<SDImageCache>([] {
        const auto caches = NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true);
        const std::filesystem::path root
            = caches.empty() ? std::filesystem::path(NSTemporaryDirectory()) : std::filesystem::path(caches[0]);
        return create(root / kCacheFolder);
    });
}

std::shared_ptr<SDImageCache> SDImageCache::create(std::filesystem::path diskCachePath)
{
    return std::shared_ptr<SDImageCache>(new SDImageCache(std::move(diskCachePath)));
}

SDImageCache::SDImageCache(std::filesystem::path diskCachePath)
    : diskCachePath_(std::move(diskCachePath))
    , ioQueue_(DispatchQueue::create("WebImageCache.io"))
{
}

SDImageCache::~SDImageCache() = default;

std::string SDImageCache::cachedFileNameForKey(const std::string& key)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(key.data(), key.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return {};
    return base::hexEncode(std::span<const std::uint8_t>(digest, length), base::HexCase::Lower);
}

std::filesystem::path SDImageCache::defaultCachePathForKey(const std::string& key) const
{
    return diskCachePath_ / cachedFileNameForKey(key);
}

void SDImageCache::storeImage(std::shared_ptr<const UIImage> image, std::optional<std::string> imageData,
    const std::string& key, bool toDisk)
{
    if (!image || key.empty())
        return;
    {
        std::lock_guard lock(mutex_);
        memoryCache_[key] = std::move(image);
    }
    if (!toDisk || !imageData || imageData->empty())
        return;
    // The queue item keeps the cache alive until the file is written.
    ioQueue_->async([self = shared_from_this(), data = std::move(*imageData), path = defaultCachePathForKey(key)] {
        auto& files = NSFileManager::defaultManager();
        if (!files.createDirectoryAtPath(self->diskCachePath_, true).hasValue())
            return;
        files.createFileAtPath(path, data);
    });
}

std::shared_ptr<const UIImage> SDImageCache::imageFromMemoryCacheForKey(const std::string& key) const
{
    std::lock_guard lock(mutex_);
    const auto found = memoryCache_.find(key);
    return found == memoryCache_.end() ? nullptr : found->second;
}

std::shared_ptr<const UIImage> SDImageCache::imageFromDiskCacheForKey(const std::string& key)
{
    if (auto image = imageFromMemoryCacheForKey(key))
        return image;
    const auto data = NSFileManager::defaultManager().contentsAtPath(defaultCachePathForKey(key));
    if (!data)
        return nullptr;
    auto image = SDWebImageDecoder::decodedImageWithData(*data);
    if (image) {
        std::lock_guard lock(mutex_);
        memoryCache_[key] = image;
    }
    return image;
}

std::shared_ptr<SDWebImageOperation> SDImageCache::queryDiskCacheForKey(const std::string& key,
    QueryCompletedBlock doneBlock)
{
    if (!doneBlock)
        return nullptr;
    if (key.empty()) {
        doneBlock(nullptr, SDImageCacheTypeNone);
        return nullptr;
    }
    if (auto image = imageFromMemoryCacheForKey(key)) {
        doneBlock(std::move(image), SDImageCacheTypeMemory);
        return nullptr;
    }
    auto operation = std::make_shared<SDWebImageOperation>();
    ioQueue_->async([self = shared_from_this(), key, operation, doneBlock = std::move(doneBlock)]() mutable {
        std::shared_ptr<const UIImage> image;
        if (!operation->isCancelled())
            image = self->imageFromDiskCacheForKey(key);
        // The block goes back to the main queue even when cancelled, so that what it holds is let
        // go of there and not on this worker.
        DispatchQueue::mainQueue()->async([operation, image = std::move(image), doneBlock = std::move(doneBlock)] {
            // A cancelled look-up is dropped: its asker has moved on.
            if (operation->isCancelled())
                return;
            doneBlock(image, image ? SDImageCacheTypeDisk : SDImageCacheTypeNone);
        });
    });
    return operation;
}

void SDImageCache::clearMemory()
{
    std::lock_guard lock(mutex_);
    memoryCache_.clear();
}

void SDImageCache::waitForDiskWrites() const
{
    ioQueue_->sync([] {});
}

} // namespace platform
