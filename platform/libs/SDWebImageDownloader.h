#pragma once

// Downloads remote pictures through the platform's URL loading and decodes them off the main
// thread. Asks for one address made while a download of it is under way join that download, so
// one request serves every view showing the same picture; each ask can be called off on its own,
// and the request is cancelled when no ask is left.
//
// Main thread: downloads are started, joined, cancelled and completed there (the URL session
// delivers on the main queue); only the decoding runs on a global queue. The downloader keeps its
// session for its whole life; the shared one belongs to the application's process.

#include "platform/foundation/NSError.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class NSURL;
class NSURLSession;
class NSURLSessionDataTask;
class SDWebImageOperation;
class UIImage;

class SDWebImageDownloader : public std::enable_shared_from_this<SDWebImageDownloader> {
public:
    // (image, the downloaded bytes, error, finished): an image and its bytes, or an error.
    using CompletedBlock = std::function<void(std::shared_ptr<const UIImage> image, std::optional<std::string> data,
        std::optional<NSError> error, bool finished)>;

    static std::shared_ptr<SDWebImageDownloader> sharedDownloader();
    static std::shared_ptr<SDWebImageDownloader> create();

    ~SDWebImageDownloader();
    SDWebImageDownloader(const SDWebImageDownloader&) = delete;
    SDWebImageDownloader& operator=(const SDWebImageDownloader&) = delete;

    // Completes once on the main queue, unless the returned operation is cancelled first. Low
    // priority decodes on the low-priority global queue.
    std::shared_ptr<SDWebImageOperation> downloadImageWithURL(const std::shared_ptr<NSURL>& url, bool lowPriority,
        CompletedBlock completedBlock);

    // Seconds a download may wait for the next bytes of its reply.
    double downloadTimeout() const { return downloadTimeout_; }
    void setDownloadTimeout(double seconds) { downloadTimeout_ = seconds; }

private:
    struct Ask {
        std::shared_ptr<SDWebImageOperation> operation;
        CompletedBlock completedBlock;
    };
    struct Download {
        std::uint64_t generation = 0;
        std::shared_ptr<NSURLSessionDataTask> task;
        std::vector<Ask> asks;
        bool lowPriority = true;
    };
    class AskOperation;

    SDWebImageDownloader();
    void cancelAsk(const std::string& key, const SDWebImageOperation* operation);
    void downloadDidComplete(const std::string& key, std::uint64_t generation, std::optional<std::string> data,
        long statusCode, std::optional<NSError> error);

    std::shared_ptr<NSURLSession> session_;
    double downloadTimeout_ = 15;
    std::uint64_t nextGeneration_ = 1;
    // By address; main thread only.
    std::map<std::string, Download> downloads_;
};

} // namespace platform
