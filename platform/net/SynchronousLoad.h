#pragma once

// One synchronous load (NSURLConnection::sendSynchronousRequest). Its transfer runs on the shared
// engine, with the process's pooled connections, but the waiting thread reads the reply itself
// (CurlEngine::perform): a reply costs the caller no hand-over between threads, as it would if
// another thread read it and woke the caller.
//
// It has the platform's time-out (TimedLoad) and belongs to the process that started it: when
// that process ends, the load completes as cancelled, its transfer is aborted and the waiting
// thread returns. Nothing of the application runs inside it: the outcome is handed back to the
// caller.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/dispatch/Process.h"
#include "platform/foundation/NSError.h"
#include "platform/net/CurlTransfer.h"
#include "platform/net/TimedLoad.h"

namespace platform::detail {

class SynchronousLoad final : public TransferObserver,
                              public TimedLoad,
                              public std::enable_shared_from_this<SynchronousLoad> {
public:
    // On success the response and the whole body, whatever the HTTP status; on failure no
    // response, no body and the error.
    struct Outcome {
        std::shared_ptr<NSHTTPURLResponse> response;
        std::optional<std::string> data;
        std::optional<NSError> error;
    };

    // Loads `request` on the calling thread, which it blocks until the load has ended.
    static Outcome run(const std::shared_ptr<NSURLRequest>& request);

    ~SynchronousLoad() override;
    SynchronousLoad(const SynchronousLoad&) = delete;
    SynchronousLoad& operator=(const SynchronousLoad&) = delete;

    // TransferObserver, under the engine's lock.
    void transferDidReceiveResponse(std::shared_ptr<NSHTTPURLResponse> response) override;
    void transferDidReceiveData(std::string_view bytes) override;
    void transferDidFinish(std::optional<NSError> error) override;

    // TimedLoad; any thread.
    bool isCompleted() const override;
    bool completeWithError(NSError error) override;

private:
    SynchronousLoad();
    static void abandonLoadsOf(Process& process);

    const std::shared_ptr<Process> owner_;

    mutable std::mutex mutex_;
    bool completed_ = false;
    Outcome outcome_;
    std::shared_ptr<NSHTTPURLResponse> response_;
    std::string body_;
    std::weak_ptr<CurlTransfer> transfer_;
};

} // namespace platform::detail
