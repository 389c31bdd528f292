/*
 * Runs share work one task at a time per application. A task posted to the main queue either takes
 * the shared slot or joins the waiting queue, then runs its `main`, and calls `finish` when done,
 * which frees the slot and posts the next waiting task. The preview tasks send a request that
 * knows the task only through a weak delegate, and hold the task through a timer; the first of
 * answer, failure or time-out calls `resendShareMessage`, which stops the other two. The status
 * task collects the connection's bytes and passes the parsed answer to the delegate before freeing
 * the slot.
 */
#include "src/KWApi/KWApiTask.h"

#include <cmath>
#include <deque>

#include "platform/device/Bitmap.h"
#include "platform/device/JPEGImageCodec.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/Utf8.h"
#include "platform/net/NSURLRequest.h"
#include "src/KWApi/KWApi.h"
#include "src/KWApi/KWApiDetail.h"
#include "src/KWApi/KWApiInterfaceDelegate.h"
#include "src/KWApi/KWApiMessage.h"
#include "src/KWApi/KWApiURLObject.h"
#include "src/KWApi/KWOpenApiUtility.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequest.h"

namespace {

// Seconds before a preview request is given up and the share repeated without it.
constexpr double kTaskTimeout = 5.0;
// Seconds allowed to the online-status request.
constexpr double kPresenceTimeout = 60.0;
// Side in pixels of the square box a preview is fitted into before upload.
constexpr long kPreviewBox = 140;

// The application's current-task slot and the tasks waiting for it, in the order they came.
struct KWApiTaskSlot {
    std::shared_ptr<KWApiTask> current;
    std::deque<std::shared_ptr<KWApiTask>> waiting;
};

// One slot per application context, created by the factory on the first call; every task in that
// context sees the same slot.
std::shared_ptr<KWApiTaskSlot> slot()
{
    return platform::ApplicationContext::current()->shared<KWApiTaskSlot>(
        [] { return std::make_shared<KWApiTaskSlot>(); });
}

std::optional<platform::Bitmap> decodeImage(const std::string& bytes)
{
    // The codec is chosen by signature; bytes matching neither signature still go to the PNG
    // decoder, so unrecognised data normally comes back as an error.
    auto decoded = platform::PNGImageCodec::hasPNGSignature(bytes) ? platform::PNGImageCodec::decode(bytes)
        : platform::JPEGImageCodec::hasJPEGSignature(bytes)        ? platform::JPEGImageCodec::decode(bytes)
                                                                   : platform::PNGImageCodec::decode(bytes);
    // An empty bitmap counts as a failed decode, so callers only see images with content.
    if (decoded.hasError() || decoded.value().isEmpty())
        return std::nullopt;
    return std::move(decoded).value();
}

} // namespace

KWApiTask::~KWApiTask() = default;

void KWApiTask::postOnMainThread()
{
    // The posted start keeps the task alive until it runs.
    platform::DispatchQueue::mainQueue()->async([self = shared_from_this()] { self->internalMain(); });
}

void KWApiTask::internalMain()
{
    const auto s = slot();
    // With the slot taken, the task is only queued; it runs when the holder's `finish` posts it
    // again.
    if (s->current) {
        s->waiting.push_back(shared_from_this());
        return;
    }
    s->current = shared_from_this();
    // `main` must end in `finish` on every path, or the slot stays taken and every later task
    // waits forever.
    main();
}

void KWApiTask::finish()
{
    const auto s = slot();
    // Only the holder can give the slot back, so a second `finish`, or one from a task that never
    // held the slot, changes nothing.
    if (s->current.get() != this)
        return;
    // Keep this task alive until the call returns: dropping the slot may release the last owner.
    auto self = std::move(s->current);
    if (!s->waiting.empty()) {
        auto next = std::move(s->waiting.front());
        s->waiting.pop_front();
        // The next task is posted rather than run here, so its `main` starts only after this call
        // has unwound, and it takes the slot through `internalMain` like any other start.
        next->postOnMainThread();
    }
}

bool KWApiTask::isSlotTakenForTesting() { return slot()->current != nullptr; }

std::size_t KWApiTask::waitingTasksForTesting() { return slot()->waiting.size(); }

// --- Preview tasks ---

KWApiURLMessageTask::~KWApiURLMessageTask() { detachRequest(); }

void KWApiURLMessageTask::detachRequest()
{
    // Moving the request out first makes repeated calls harmless, and clearing the delegate before
    // cancelling keeps a late callback from reaching this task.
    if (auto request = std::move(request_)) {
        request->setDelegate({});
        request->cancel();
    }
}

std::shared_ptr<KWApiURLObject> KWApiURLMessageTask::urlObject() const
{
    // Null once the share has been repeated (`urlMsg_` is moved out then) or when the message does
    // not carry a URL object.
    return urlMsg_ ? std::dynamic_pointer_cast<KWApiURLObject>(urlMsg_->object()) : nullptr;
}

void KWApiURLMessageTask::start(const nlohmann::json& params, const std::string& method, const std::string& address)
{
    // A previous request is dropped so only one request can report to this task.
    detachRequest();
    auto self = std::static_pointer_cast<KWApiURLMessageTask>(shared_from_this());
    // The request gets a weak delegate, so it alone never keeps the task alive; the timer's strong
    // capture does that.
    request_
        = ZodoruzRequest::getRequestWithParams(params, method, std::weak_ptr<ZodoruzRequestDelegate>(self), address);
    request_->connect();
    // The timer holds the task until it fires or the share is repeated, which invalidates it.
    timeout_ = platform::NSTimer::scheduledTimerWithTimeInterval(
        kTaskTimeout, nullptr, [self](platform::NSTimer&) { self->onTimeout(); }, false);
}

// A failed request is handled like an answer with nothing usable: the share goes out again with
// its object as it was.
void KWApiURLMessageTask::requestDidFailWithError(ZodoruzRequest&, const platform::NSError&) { resendShareMessage(); }

void KWApiURLMessageTask::onTimeout()
{
    // The request is cancelled first so a late answer cannot start a second repeat.
    detachRequest();
    resendShareMessage();
}

void KWApiURLMessageTask::resendShareMessage()
{
    // Repeating the share may drop the last other owner of this task.
    auto self = shared_from_this();
    // Moving the message out means a later call finds nothing and sends nothing, which keeps the
    // repeat to one.
    if (auto message = std::move(urlMsg_)) {
        if (std::dynamic_pointer_cast<KWApiURLObject>(message->object())) {
            message->setAssociatedTask(self);
            message->markAssociatedWithTask();
            KWApi::sendMessage(message);
        }
    }
    // Invalidating the timer releases its hold on the task.
    if (auto timer = std::move(timeout_))
        timer->invalidate();
    detachRequest();
    finish();
}

std::shared_ptr<KWApiTaskDownloadURLObjectPreviewData> KWApiTaskDownloadURLObjectPreviewData::initWithURLMessage(
    std::shared_ptr<KWApiMessage> message)
{
    return std::shared_ptr<KWApiTaskDownloadURLObjectPreviewData>(
        new KWApiTaskDownloadURLObjectPreviewData(std::move(message)));
}

void KWApiTaskDownloadURLObjectPreviewData::main()
{
    const auto url = urlObject();
    // With nothing to fetch, the slot goes back and the share is not repeated.
    if (!url || !url->previewImageURL()) {
        finish();
        return;
    }
    start(nlohmann::json::object(), "GET", url->previewImageURL()->absoluteString());
}

void KWApiTaskDownloadURLObjectPreviewData::requestDidLoadRawResponse(ZodoruzRequest&, const std::string& data)
{
    // Bytes that do not decode as an image are thrown away and the object keeps its earlier
    // preview data; the share is repeated either way.
    if (const auto url = urlObject(); url && decodeImage(data))
        url->setPreviewImageData(data);
    resendShareMessage();
}

std::shared_ptr<KWApiTaskUploadURLObjectPreviewData> KWApiTaskUploadURLObjectPreviewData::initWithURLMessage(
    std::shared_ptr<KWApiMessage> message)
{
    return std::shared_ptr<KWApiTaskUploadURLObjectPreviewData>(
        new KWApiTaskUploadURLObjectPreviewData(std::move(message)));
}

platform::Bitmap KWApiTaskUploadURLObjectPreviewData::fitImage(const platform::Bitmap& image, long width, long height)
{
    const long w = image.width();
    const long h = image.height();
    // A zero or negative size on either side gives an empty bitmap.
    if (w <= 0 || h <= 0 || width <= 0 || height <= 0)
        return {};
    // An image that already fits is returned unchanged; images are never enlarged.
    if (w <= width && h <= height)
        return image;
    // The shorter side is scaled to the box so it fills it and the longer side overflows. For 400
    // × 200 into 140: the factor is 140.01 / 200.01, giving 280 × 140, a 140 × 140 canvas and an x
    // offset of −70. The 0.01 keeps the product just above the box side (140.002), so truncation
    // lands on 140 and not one below. For 300 × 100, the factor is above 1, so nothing is scaled
    // and 80 pixels are cut from each side of 300.
    const double factor = w < h ? (width + 0.01) / (w + 0.01) : (height + 0.01) / (h + 0.01);
    const long scaledWidth = factor < 1 ? static_cast<long>(factor * w) : w;
    const long scaledHeight = factor < 1 ? static_cast<long>(factor * h) : h;
    const long canvasWidth = std::min(scaledWidth, width);
    const long canvasHeight = std::min(scaledHeight, height);
    if (canvasWidth <= 0 || canvasHeight <= 0)
        return {};
    platform::Bitmap canvas(canvasWidth, canvasHeight);
    // Centred, so whatever exceeds the canvas is cut off evenly on both sides.
    canvas.drawImageInRect(image,
        { (canvasWidth - scaledWidth) / 2, (canvasHeight - scaledHeight) / 2, scaledWidth, scaledHeight },
        platform::ScalingFilter::Bilinear);
    return canvas;
}

void KWApiTaskUploadURLObjectPreviewData::main()
{
    const auto url = urlObject();
    // No URL object or no bytes: the slot goes back and the share is not repeated.
    if (!url || !url->previewImageData()) {
        finish();
        return;
    }
    const auto image = decodeImage(*url->previewImageData());
    const auto fitted = image ? fitImage(*image, kPreviewBox, kPreviewBox) : platform::Bitmap();
    auto jpeg = fitted.isEmpty() ? platform::Result<std::string>(std::string())
                                 : platform::JPEGImageCodec::encode(fitted, 0.8);
    // Undecodable or unencodable bytes are dropped from the object, and the share is repeated from
    // a later main-queue turn, after `main` has returned.
    if (fitted.isEmpty() || jpeg.hasError()) {
        url->setPreviewImageData(std::nullopt);
        platform::DispatchQueue::mainQueue()->async(
            [self = std::static_pointer_cast<KWApiTaskUploadURLObjectPreviewData>(shared_from_this())] {
                self->resendShareMessage();
            });
        return;
    }
    nlohmann::json params = nlohmann::json::object();
    // The fitted image goes up as JPEG at quality 0.8.
    params["share_image"] = KWApiDetail::binary(jpeg.value());
    start(params, "POST", std::string("http://") + TCOSDKEndpoints::kConnectHost + "/kwconnectopen/upload_share_image");
}

void KWApiTaskUploadURLObjectPreviewData::requestDidLoad(ZodoruzRequest&, const nlohmann::json& result,
    const std::string&)
{
    const auto url = urlObject();
    // Only an answer shaped like {"result": {"url": "…"}} changes `previewImageURL`; any other
    // shape leaves it alone, and the share is repeated regardless.
    if (url && result.is_object()) {
        const auto inner = result.find("result");
        if (inner != result.end() && inner->is_object()) {
            const auto address = inner->find("url");
            if (address != inner->end() && address->is_string())
                url->setPreviewImageURL(platform::NSURL::URLWithString(address->get<std::string>()));
        }
    }
    resendShareMessage();
}

// --- Online status ---

std::shared_ptr<KWApiTaskGetKWUinOnlineStatues> KWApiTaskGetKWUinOnlineStatues::initWithKWUins(std::vector<std::string>
                                                                                                   uins,
    std::weak_ptr<KWApiInterfaceDelegate> delegate)
{
    std::shared_ptr<KWApiTaskGetKWUinOnlineStatues> task(new KWApiTaskGetKWUinOnlineStatues());
    task->KWUins_ = std::move(uins);
    task->delegate_ = std::move(delegate);
    return task;
}

KWApiTaskGetKWUinOnlineStatues::~KWApiTaskGetKWUinOnlineStatues()
{
    // A connection still running when the task dies is cancelled.
    if (auto connection = std::move(connection_))
        connection->cancel();
}

void KWApiTaskGetKWUinOnlineStatues::main()
{
    // A rerun cancels the earlier connection and empties the buffer, so answers never mix.
    if (auto connection = std::move(connection_))
        connection->cancel();
    received_.reset();
    const auto url = platform::NSURL::URLWithString(KWOpenApiUtility::urlStringWithKWUinsArray(KWUins_));
    const auto request = platform::NSURLRequest::requestWithURLCachePolicyTimeoutInterval(url,
        platform::NSURLRequestUseProtocolCachePolicy, kPresenceTimeout);
    // The connection owns this task as its delegate until its last report.
    connection_ = platform::NSURLConnection::connectionWithRequest(request,
        std::static_pointer_cast<KWApiTaskGetKWUinOnlineStatues>(shared_from_this()));
}

void KWApiTaskGetKWUinOnlineStatues::connectionDidReceiveData(platform::NSURLConnection&, const std::string& data)
{
    if (!received_) {
        received_.emplace();
        // The buffer exists only after the first chunk, so an unset buffer means no data arrived
        // at all.
        received_->reserve(2048);
    }
    received_->append(data);
}

void KWApiTaskGetKWUinOnlineStatues::connectionDidFinishLoading(platform::NSURLConnection&)
{
    // Resetting the connection may drop the task's last owner, so `self` holds it until `finish`
    // returns.
    auto self = shared_from_this();
    connection_.reset();
    std::optional<std::string> text;
    // Bytes that are not valid UTF-8 are treated like no answer: logged as "(null)" and passed on
    // as missing.
    if (received_ && platform::detail::isValidUtf8(*received_))
        text = *received_;
    received_.reset();
    platform::NSLog("resultStr:%@", text.value_or("(null)"));
    const auto dictionary = KWOpenApiUtility::dictionaryWithReturnString(text, KWUins_);
    // If the delegate is gone the answer is discarded, but the slot still goes back.
    if (const auto delegate = delegate_.lock())
        delegate->isOnlineResponse(dictionary);
    finish();
}

void KWApiTaskGetKWUinOnlineStatues::connectionDidFailWithError(platform::NSURLConnection&, const platform::NSError&)
{
    // The status query has no failure path: the delegate hears nothing, but the slot goes back.
    auto self = shared_from_this();
    connection_.reset();
    received_.reset();
    finish();
}
