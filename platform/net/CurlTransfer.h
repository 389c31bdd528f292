#pragma once

// One HTTP exchange on a libcurl easy handle: the request as it goes on the wire, the route to
// the server (NetworkHostMap), and the translation of what curl reports into a response, body
// chunks and an outcome for its observer. Internal to the loader; tasks make one when they
// resume and the engine (CurlEngine) runs it.
//
// Threads: `create`, `requestAbort`, `isAbortRequested` and `activityCount` may be called
// anywhere; everything else, and every observer call, happens under the engine's lock, on the
// thread that drives curl at that moment. The
// transfer holds no object of the application: its observer is the task's delivery mailbox.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include "platform/foundation/Result.h"
#include "platform/net/Forward.h"
#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/URLLoadingTrace.h"

namespace platform::detail {

// Receives what a transfer yields, under the engine's lock, in this order: at most one response,
// then body chunks, then exactly one finish. It also keeps the load's trace, which the transfer
// marks as it goes.
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    virtual void transferDidReceiveResponse(std::shared_ptr<NSHTTPURLResponse> response) = 0;
    virtual void transferDidReceiveData(std::string_view bytes) = 0;
    virtual void transferDidFinish(std::optional<NSError> error) = 0;

    LoadTrace& trace() { return trace_; }

private:
    LoadTrace trace_;
};

// A thread that waits for its own transfer and reads it itself (CurlEngine::perform): the
// sockets curl wants watched for it, and how to wake it when another thread changes them or
// ends the transfer. Touched only under the engine's lock while the transfer runs.
struct CallerWait {
    int wakeEvent = -1;
    std::thread::id thread;
    // Socket and the poll events curl asked for.
    std::vector<std::pair<curl_socket_t, short>> sockets;
    bool finished = false;
};

class CurlTransfer {
public:
    // Extra seconds past the platform time-out after which curl gives up by itself: the time-out
    // proper is measured on the main run loop's clock, and this one only ends transfers whose
    // timer cannot fire (a main loop that nobody runs).
    static constexpr double kSafetyMarginSeconds = 30.0;

    // The transfer for `request`, or the error that keeps it from being sent at all: no or a
    // malformed address (bad URL), a scheme other than http and https (unsupported URL), a host
    // that is neither mapped nor loopback (cannot find host).
    static Result<std::shared_ptr<CurlTransfer>> create(const NSURLRequest& request, double timeoutInterval,
        std::shared_ptr<TransferObserver> observer);

    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Under the engine's lock: configures `easy` (a fresh or reset handle; null when curl could not make
    // one) for this exchange, hands the handle back once the transfer is off the multi handle,
    // and reports the outcome curl gave.
    CURL* open(CURL* easy);
    CURL* handle() const { return easy_; }
    CURL* release();
    void finish(CURLcode result);

    // Any thread: asks the engine to stop the transfer; curl's callbacks also refuse to go on.
    void requestAbort() { abortRequested_ = true; }
    bool isAbortRequested() const { return abortRequested_; }
    // Grows whenever reply bytes arrive, so the time-out can tell an idle transfer from a slow one.
    std::uint64_t activityCount() const { return activity_; }
    const std::string& URLString() const { return urlText_; }
    TransferObserver& observer() const { return *observer_; }

    // Set before the transfer starts, for one whose reply is delivered on the main queue: the main
    // run loop reads it (CurlEngine).
    void setReadOnMainLoop() { readOnMainLoop_ = true; }
    bool isReadOnMainLoop() const { return readOnMainLoop_; }

    // Under the engine's lock: set while a thread waits on this transfer itself.
    CallerWait* callerWait() const { return callerWait_; }
    void setCallerWait(CallerWait* wait) { callerWait_ = wait; }

private:
    CurlTransfer() = default;

    static size_t onHeader(char* buffer, size_t size, size_t count, void* self);
    static size_t onBody(char* buffer, size_t size, size_t count, void* self);
    static size_t onReadBody(char* buffer, size_t size, size_t count, void* self);
    static int onSeekBody(void* self, curl_off_t offset, int origin);
    static int onProgress(void* self, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
        curl_off_t uploadNow);
    static curl_socket_t onOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    void headerLine(std::string_view line);
    void deliverResponseIfPending();
    NSError errorFor(CURLcode result) const;

    std::shared_ptr<TransferObserver> observer_;
    std::shared_ptr<NSURL> url_;
    std::string urlText_;
    std::string host_;
    std::string method_;
    // The request's own body, shared rather than copied; a body in pieces is read from it as
    // curl asks, from `bodyOffset_` on.
    std::shared_ptr<const NSURLRequestBody> body_;
    std::size_t bodyOffset_ = 0;
    std::vector<std::string> headerLines_;
    // Whether the loader asks for gzip and deflate and inflates them.
    bool inflatesBody_ = true;
    std::string connectTo_;
    std::optional<std::string> certificateFile_;
    double timeoutInterval_ = 60;

    CURL* easy_ = nullptr;
    CallerWait* callerWait_ = nullptr;
    bool readOnMainLoop_ = false;
    curl_slist* headerList_ = nullptr;
    curl_slist* connectToList_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};

    // Under the engine's lock: the reply being read.
    long statusCode_ = 0;
    std::string httpVersion_;
    HTTPHeaderFields responseHeaders_;
    bool inHeaders_ = false;
    bool responseDelivered_ = false;
    bool callbackFailed_ = false;

    std::atomic<bool> abortRequested_ { false };
    std::atomic<std::uint64_t> activity_ { 0 };
};

} // namespace platform::detail
