#include "platform/libs/SDWebImageDownloader.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/libs/SDWebImageDecoder.h"
#include "platform/libs/SDWebImageOperation.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "platform/net/NSURLSessionDataTask.h"
#include "platform/uikit/UIImage.h"

namespace platform {

namespace {
constexpr char kErrorDomain[] = "SDWebImageErrorDomain";
} // namespace

// One ask of a download; cancelling it (on the main thread) takes it out of its download.
class SDWebImageDownloader::AskOperation : public SDWebImageOperation {
public:
    AskOperation(std::weak_ptr<SDWebImageDownloader> downloader, std::string key)
        : downloader_(std::move(downloader))
        , key_(std::move(key))
    {
    }

    void cancel() override
    {
        if (isCancelled())
            return;
        SDWebImageOperation::cancel();
        if (auto downloader = downloader_.lock())
            downloader->cancelAsk(key_, this);
    }

private:
    std::weak_ptr<SDWebImageDownloader> downloader_;
    std::string key_;
};

std::shared_ptr<SDWebImageDownloader> SDWebImageDownloader::sharedDownloader()
{
    // One per application's process: its downloads are that process's URL tasks, which go when
    // the process ends, so a downloader outliving it would keep their entries and make every
    // later ask for the same picture wait on a download that never completes.
    return ApplicationContext::current()->shared<SDWebImageDownloader>([] { return create(); });
}

std::shared_ptr<SDWebImageDownloader> SDWebImageDownloader::create()
{
    return std::shared_ptr<SDWebImageDownloader>(new SDWebImageDownloader());
}

SDWebImageDownloader::SDWebImageDownloader()
    : session_(NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(), nullptr,
        NSOperationQueue::mainQueue()))
{
}

SDWebImageDownloader::~SDWebImageDownloader()
{
    // Whatever is still loading completes as cancelled and finds no downloader.
    session_->invalidateAndCancel();
}

std::shared_ptr<SDWebImageOperation> SDWebImageDownloader::downloadImageWithURL(const std::shared_ptr<NSURL>& url,
    bool lowPriority, CompletedBlock completedBlock)
{
    const std::string key = url ? url->absoluteString() : std::string();
    auto operation = std::make_shared<AskOperation>(weak_from_this(), key);
    if (!url) {
        completedBlock(nullptr, std::nullopt,
            NSError::errorWithDomain(kErrorDomain, -1, { { NSLocalizedDescriptionKey, "Trying to load a nil url" } }),
            true);
        return operation;
    }

    auto found = downloads_.find(key);
    if (found != downloads_.end()) {
        found->second.lowPriority = found->second.lowPriority && lowPriority;
        found->second.asks.push_back({ operation, std::move(completedBlock) });
        return operation;
    }

    Download& download = downloads_[key];
    download.generation = nextGeneration_++;
    download.lowPriority = lowPriority;
    download.asks.push_back({ operation, std::move(completedBlock) });

    auto request = NSMutableURLRequest::requestWithURL(url);
    request->setTimeoutInterval(downloadTimeout_);
    std::weak_ptr<SDWebImageDownloader> weak = weak_from_this();
    const std::uint64_t generation = download.generation;
    download.task = session_->dataTaskWithRequest(request,
        [weak, key, generation](std::optional<std::string> data, std::shared_ptr<NSHTTPURLResponse> response,
            std::optional<NSError> error) {
            if (auto self = weak.lock())
                self->downloadDidComplete(key, generation, std::move(data), response ? response->statusCode() : 0,
                    std::move(error));
        });
    download.task->resume();
    return operation;
}

void SDWebImageDownloader::cancelAsk(const std::string& key, const SDWebImageOperation* operation)
{
    auto found = downloads_.find(key);
    if (found == downloads_.end())
        return;
    auto& asks = found->second.asks;
    std::vector<Ask> dropped;
    for (auto it = asks.begin(); it != asks.end();) {
        if (it->operation.get() == operation) {
            dropped.push_back(std::move(*it));
            it = asks.erase(it);
        } else {
            ++it;
        }
    }
    if (!asks.empty())
        return;
    // Nobody waits for the picture any more. The task's completion then finds no download of its
    // generation and is dropped.
    auto task = std::move(found->second.task);
    downloads_.erase(found);
    if (task)
        task->cancel();
}

void SDWebImageDownloader::downloadDidComplete(const std::string& key, std::uint64_t generation,
    std::optional<std::string> data, long statusCode, std::optional<NSError> error)
{
    auto found = downloads_.find(key);
    if (found == downloads_.end() || found->second.generation != generation)
        return;
    auto asks = std::make_shared<std::vector<Ask>>(std::move(found->second.asks));
    const bool lowPriority = found->second.lowPriority;
    downloads_.erase(found);

    auto finish = [](const std::vector<Ask>& waiting, std::shared_ptr<const UIImage> image,
                      std::optional<std::string> bytes, std::optional<NSError> failure) {
        for (const Ask& ask : waiting) {
            if (!ask.operation->isCancelled())
                ask.completedBlock(image, bytes, failure, true);
        }
    };

    if (!error && (statusCode < 200 || statusCode >= 400 || statusCode == 304)) {
        error = NSError::errorWithDomain(NSURLErrorDomain, statusCode,
            { { NSLocalizedDescriptionKey,
                  "The picture's server answered with HTTP status " + std::to_string(statusCode) },
                { NSURLErrorFailingURLStringErrorKey, key } });
    }
    if (!error && (!data || data->empty())) {
        error = NSError::errorWithDomain(kErrorDomain, 0,
            { { NSLocalizedDescriptionKey, "Downloaded image has 0 pixels" },
                { NSURLErrorFailingURLStringErrorKey, key } });
    }
    if (error) {
        finish(*asks, nullptr, std::nullopt, std::move(error));
        return;
    }

    const auto priority = lowPriority ? DispatchQueue::Priority::Low : DispatchQueue::Priority::Default;
    // The waiting asks travel to the worker and back without being touched there, so the blocks
    // (and whatever they hold) are run and let go of on the main thread.
    DispatchQueue::globalQueue(priority)->async(
        [asks = std::move(asks), bytes = std::move(*data), key, finish]() mutable {
            auto image = SDWebImageDecoder::decodedImageWithData(bytes);
            DispatchQueue::mainQueue()->async(
                [asks = std::move(asks), bytes = std::move(bytes), image = std::move(image), key, finish]() mutable {
                    if (!image) {
                        finish(*asks, nullptr, std::nullopt,
                            NSError::errorWithDomain(kErrorDomain, 0,
                                { { NSLocalizedDescriptionKey, "The downloaded data is not a PNG or JPEG picture" },
                                    { NSURLErrorFailingURLStringErrorKey, key } }));
                        return;
                    }
                    finish(*asks, image, std::move(bytes), std::nullopt);
                });
        });
}

} // namespace platform
