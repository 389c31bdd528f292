// The facade's strategy readings, the send decision and the application's life-cycle handlers.

#include "QHMA/QHMA.h"

#include "QHMA/MAStrategy.h"
#include "platform/dispatch/NSOperationQueue.h"

std::int32_t QHMA::handleLinesStratege(const std::string& key, const nlohmann::json& dict)
{
    return MAStrategy::entryValue(dict, key, MAStrategy::kDefaultLines);
}

std::int32_t QHMA::handleIntervalStratege(const std::string& key, const nlohmann::json& dict)
{
    return MAStrategy::entryValue(dict, key, MAStrategy::kDefaultInterval);
}

void QHMA::checkAndSendData()
{
    // FIXME: the send decision (row counts and ages against the strategy of the current network)
    // comes with the uploader; until then a check only counts, and stored rows wait.
    ++sendChecks_;
}

void QHMA::onDidApplicationBecomeActive()
{
    // FIXME: the strategy requests of an activation come with the uploader; the kept strategies
    // loaded at start stay in force until then.
}

void QHMA::onWillApplicationEnterBackground()
{
    startupOperateQueue_->cancelAllOperations();
    operateQueue_->cancelAllOperations();
    networkQueue_->cancelAllOperations();
    // A batch whose hand-over was cancelled would leave its table sending for good: both tables
    // go back to idle, so the next trigger reads a new batch.
    performancePVStrategy_->setIsSendingData(false);
    networkAbnormalStrategy_->setIsSendingData(false);
    // Events the store has accepted are kept: only their write was waiting, so it is asked again.
    {
        std::lock_guard lock(writeMutex_);
        writeScheduled_ = false;
    }
    scheduleWrite();
}

void QHMA::onDidApplicationRecvMemoryWarning() { onWillApplicationEnterBackground(); }
