#pragma once

// Share work that cannot be done inside the call that starts it, run on the main run loop: the
// preview download before a URL share (whose share is then repeated), the preview upload, and the
// online-status query (whose answer goes to the application's delegate).
//
// At most one task runs at a time in an application: the current-task slot. A task holds the slot
// from the start of its work until its work ends — the share repeated, the status delivered or the
// time-out passed — and gives it back then, not when it is destroyed. A task posted while the slot
// is taken waits and runs afterwards, in order, so every share that answered 7 is repeated exactly
// once. The slot and the waiting tasks are the application's (its process owns them); a task is
// kept alive by the slot, the waiting list, its posted start and its timer.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/NSURLConnection.h"
#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequestDelegate.h"

namespace platform {
class NSTimer;
class Bitmap;
} // namespace platform
class KWApiInterfaceDelegate;
class KWApiMessage;
class ZodoruzRequest;

class KWApiTask : public std::enable_shared_from_this<KWApiTask> {
public:
    virtual ~KWApiTask();
    KWApiTask(const KWApiTask&) = delete;
    KWApiTask& operator=(const KWApiTask&) = delete;

    // Schedules `internalMain` on the main thread without waiting.
    void postOnMainThread();
    // Takes the slot and runs `main`; with the slot taken, waits for it.
    void internalMain();
    virtual void main() = 0;
    void cancel() { }

    // Whether this application's slot is taken, and how many tasks wait for it.
    static bool isSlotTakenForTesting();
    static std::size_t waitingTasksForTesting();

protected:
    KWApiTask() = default;
    // The work has ended: the slot goes back and the next waiting task starts.
    void finish();
};

// The work on a URL share's preview: a request with a 5 s time-out, after which, or after its
// answer or failure, the share is repeated exactly once and the slot goes back.
class KWApiURLMessageTask : public KWApiTask, public ZodoruzRequestDelegate {
public:
    ~KWApiURLMessageTask() override;

    void requestDidFailWithError(ZodoruzRequest& request, const platform::NSError& error) override;
    void onTimeout();

protected:
    explicit KWApiURLMessageTask(std::shared_ptr<KWApiMessage> message)
        : urlMsg_(std::move(message))
    {
    }
    // The share's URL object, while the share has not been repeated.
    std::shared_ptr<class KWApiURLObject> urlObject() const;
    // Starts the request with this task as its delegate, and the time-out.
    void start(const nlohmann::json& params, const std::string& method, const std::string& address);
    void resendShareMessage();

private:
    void detachRequest();

    std::shared_ptr<KWApiMessage> urlMsg_;
    std::shared_ptr<ZodoruzRequest> request_;
    std::shared_ptr<platform::NSTimer> timeout_;
};

// Fetches the preview address of a URL share (5 s at most), keeps the bytes when they decode as
// an image, and repeats the share exactly once.
class KWApiTaskDownloadURLObjectPreviewData final : public KWApiURLMessageTask {
public:
    static std::shared_ptr<KWApiTaskDownloadURLObjectPreviewData> initWithURLMessage(
        std::shared_ptr<KWApiMessage> message);

    void main() override;
    void requestDidLoadRawResponse(ZodoruzRequest& request, const std::string& data) override;

private:
    using KWApiURLMessageTask::KWApiURLMessageTask;
};

// Fits the preview bytes into 140 × 140, uploads them as JPEG and puts the answered address in
// the share's `previewImageURL` before repeating it. Nothing in the library starts it.
class KWApiTaskUploadURLObjectPreviewData final : public KWApiURLMessageTask {
public:
    static std::shared_ptr<KWApiTaskUploadURLObjectPreviewData> initWithURLMessage(
        std::shared_ptr<KWApiMessage> message);

    void main() override;
    void requestDidLoad(ZodoruzRequest& request, const nlohmann::json& result, const std::string& data) override;

    // The image fitted into a box of `width` × `height` pixels, centred and cut evenly; an empty
    // bitmap when none can be made.
    static platform::Bitmap fitImage(const platform::Bitmap& image, long width, long height);

private:
    using KWApiURLMessageTask::KWApiURLMessageTask;
};

// Asks the presence service which KW numbers are online and tells the delegate.
class KWApiTaskGetKWUinOnlineStatues final : public KWApiTask, public platform::NSURLConnectionDataDelegate {
public:
    static std::shared_ptr<KWApiTaskGetKWUinOnlineStatues> initWithKWUins(std::vector<std::string> uins,
        std::weak_ptr<KWApiInterfaceDelegate> delegate);
    ~KWApiTaskGetKWUinOnlineStatues() override;

    void main() override;
    void connectionDidReceiveData(platform::NSURLConnection& connection, const std::string& data) override;
    void connectionDidFinishLoading(platform::NSURLConnection& connection) override;
    void connectionDidFailWithError(platform::NSURLConnection& connection, const platform::NSError& error) override;

private:
    KWApiTaskGetKWUinOnlineStatues() = default;

    std::vector<std::string> KWUins_;
    std::weak_ptr<KWApiInterfaceDelegate> delegate_;
    std::shared_ptr<platform::NSURLConnection> connection_;
    std::optional<std::string> received_;
};
