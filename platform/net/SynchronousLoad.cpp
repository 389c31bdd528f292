#include "platform/net/SynchronousLoad.h"

#include "platform/net/RunningLoads.h"

#include "platform/dispatch/LiveObjects.h"
#include "platform/net/CurlEngine.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/URLLoadingTrace.h"

namespace platform::detail {

namespace {

// Synchronous loads of applications, so an ending process's waiting threads can be let go.
LiveObjects<SynchronousLoad>& runningSynchronousLoads()
{
    static auto* loads = new LiveObjects<SynchronousLoad>();
    return *loads;
}

} // namespace

SynchronousLoad::SynchronousLoad()
    : owner_(Process::current())
{
}

SynchronousLoad::~SynchronousLoad()
{
    if (owner_)
        runningSynchronousLoads().remove(this);
}

SynchronousLoad::Outcome SynchronousLoad::run(const std::shared_ptr<NSURLRequest>& request)
{
    const std::int64_t made = URLLoadingTrace::isEnabled() ? LoadTrace::now() : 0;
    std::shared_ptr<SynchronousLoad> load(new SynchronousLoad());
    load->trace().markAt(LoadTrace::Mark::Made, made);
    load->trace().markAt(LoadTrace::Mark::Resumed, made);
    if (!request)
        return { nullptr, std::nullopt, makeURLError(NSURLErrorBadURL, "", "", "there is no request") };
    if (RunningLoads::shared().isOffline()) {
        const auto& url = request->URL();
        return { nullptr, std::nullopt,
            makeURLError(NSURLErrorNotConnectedToInternet, url ? url->absoluteString() : std::string()) };
    }
    // A request without its own time-out gets the platform's default, as a default session gives.
    const double timeout = request->timeoutInterval();
    auto created = CurlTransfer::create(*request, timeout, load);
    if (!created.hasValue())
        return { nullptr, std::nullopt, created.error() };
    std::shared_ptr<CurlTransfer> transfer = std::move(created).value();
    if (load->owner_) {
        static std::once_flag registered;
        std::call_once(registered, [] { Process::addEndListener(&SynchronousLoad::abandonLoadsOf); });
        runningSynchronousLoads().add(load, load->owner_.get());
    }
    {
        std::lock_guard lock(load->mutex_);
        load->transfer_ = transfer;
    }
    {
        // The timer belongs to the loading process, like the load.
        Process::Scope scope(load->owner_);
        startTimeout(load, timeout, transfer);
    }
    load->trace().mark(LoadTrace::Mark::Opened);
    const std::string url = transfer->URLString();
    CurlEngine::shared().perform(std::move(transfer));
    load->trace().mark(LoadTrace::Mark::Delivering);
    load->cancelTimer();
    Outcome outcome;
    {
        std::lock_guard lock(load->mutex_);
        outcome = std::move(load->outcome_);
    }
    load->trace().mark(LoadTrace::Mark::Completed);
    load->trace().report("sync", url);
    return outcome;
}

void SynchronousLoad::abandonLoadsOf(Process& process)
{
    for (const auto& load : runningSynchronousLoads().liveFor(process)) {
        std::shared_ptr<CurlTransfer> transfer;
        {
            std::lock_guard lock(load->mutex_);
            transfer = load->transfer_.lock();
        }
        const std::string url = transfer ? transfer->URLString() : std::string();
        if (load->completeWithError(makeURLError(NSURLErrorCancelled, url, "", "the application ended")) && transfer)
            CurlEngine::shared().abort(transfer);
    }
}

void SynchronousLoad::transferDidReceiveResponse(std::shared_ptr<NSHTTPURLResponse> response)
{
    std::lock_guard lock(mutex_);
    if (!completed_)
        response_ = std::move(response);
}

void SynchronousLoad::transferDidReceiveData(std::string_view bytes)
{
    std::lock_guard lock(mutex_);
    if (!completed_)
        body_.append(bytes);
}

void SynchronousLoad::transferDidFinish(std::optional<NSError> error)
{
    std::lock_guard lock(mutex_);
    if (completed_)
        return;
    completed_ = true;
    if (error) {
        outcome_.error = std::move(error);
        return;
    }
    outcome_.response = std::move(response_);
    outcome_.data = std::move(body_);
}

bool SynchronousLoad::isCompleted() const
{
    std::lock_guard lock(mutex_);
    return completed_;
}

bool SynchronousLoad::completeWithError(NSError error)
{
    {
        std::lock_guard lock(mutex_);
        if (completed_)
            return false;
        completed_ = true;
        response_ = nullptr;
        body_.clear();
        outcome_.error = std::move(error);
    }
    cancelTimer();
    return true;
}

} // namespace platform::detail
