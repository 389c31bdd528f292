#include "platform/net/CurlEngine.h"

#include "platform/net/CurlTransfer.h"
#include "platform/net/URLTaskDelivery.h"

#include <cstdio>
#include <cstdlib>

namespace platform::detail {

CurlEngine& CurlEngine::shared()
{
    // Never destroyed: its thread serves the process until it exits.
    static CurlEngine* engine = new CurlEngine();
    return *engine;
}

CurlEngine::CurlEngine()
{
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK || !(multi_ = curl_multi_init())) {
        std::fprintf(stderr, "*** URL loading: libcurl could not start\n");
        std::abort();
    }
    std::thread([this] { run(); }).detach();
}

void CurlEngine::start(std::shared_ptr<CurlTransfer> transfer)
{
    {
        std::lock_guard lock(mutex_);
        starting_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_);
}

void CurlEngine::abort(const std::shared_ptr<CurlTransfer>& transfer)
{
    transfer->requestAbort();
    {
        std::lock_guard lock(mutex_);
        aborting_.push_back(transfer);
    }
    curl_multi_wakeup(multi_);
}

void CurlEngine::run()
{
    for (;;) {
        std::vector<std::shared_ptr<CurlTransfer>> starting;
        std::vector<std::shared_ptr<CurlTransfer>> aborting;
        {
            std::lock_guard lock(mutex_);
            starting.swap(starting_);
            aborting.swap(aborting_);
        }
        {
            URLTaskDelivery::Batch batch;
            addStarting(starting);
            removeAborted(aborting);
            int stillRunning = 0;
            curl_multi_perform(multi_, &stillRunning);
            collectFinished();
        }
        // Transfers released above (and the observers they hold) go here, before waiting.
        starting.clear();
        aborting.clear();
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
}

void CurlEngine::addStarting(std::vector<std::shared_ptr<CurlTransfer>>& starting)
{
    for (auto& transfer : starting) {
        if (transfer->isAbortRequested()) {
            transfer->finish(CURLE_ABORTED_BY_CALLBACK);
            continue;
        }
        CURL* easy = transfer->open(takeHandle());
        if (!easy || curl_multi_add_handle(multi_, easy) != CURLM_OK) {
            recycleHandle(transfer->release());
            transfer->finish(CURLE_FAILED_INIT);
            continue;
        }
        running_.emplace(easy, transfer);
    }
}

void CurlEngine::removeAborted(std::vector<std::shared_ptr<CurlTransfer>>& aborting)
{
    for (auto& transfer : aborting) {
        CURL* easy = transfer->handle();
        const auto found = easy ? running_.find(easy) : running_.end();
        if (found == running_.end())
            continue;  // never added, or already finished
        curl_multi_remove_handle(multi_, easy);
        running_.erase(found);
        recycleHandle(transfer->release());
        transfer->finish(CURLE_ABORTED_BY_CALLBACK);
    }
}

void CurlEngine::collectFinished()
{
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        // The message does not survive the removal of its handle.
        CURL* easy = message->easy_handle;
        const CURLcode result = message->data.result;
        curl_multi_remove_handle(multi_, easy);
        const auto found = running_.find(easy);
        if (found == running_.end())
            continue;
        std::shared_ptr<CurlTransfer> transfer = std::move(found->second);
        running_.erase(found);
        recycleHandle(transfer->release());
        transfer->finish(result);
    }
}

CURL* CurlEngine::takeHandle()
{
    if (idleHandles_.empty())
        return curl_easy_init();
    CURL* easy = idleHandles_.back();
    idleHandles_.pop_back();
    return easy;
}

void CurlEngine::recycleHandle(CURL* easy)
{
    if (!easy)
        return;
    // A few are enough for the transfers a phone runs at once; past them, handles go.
    constexpr std::size_t kIdleHandles = 8;
    if (idleHandles_.size() >= kIdleHandles) {
        curl_easy_cleanup(easy);
        return;
    }
    // Every option goes back to its default, so nothing of one exchange reaches the next.
    curl_easy_reset(easy);
    idleHandles_.push_back(easy);
}

} // namespace platform::detail
