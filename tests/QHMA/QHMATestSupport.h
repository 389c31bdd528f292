#pragma once

// What the analytics library's tests share: an application process on a sandbox folder that a
// test may end and start again on the same folder (a relaunch), the library's queues waited on,
// and the rows of its store read back through its own database queue.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QHMA/QHMA.h"
#include "QHMA/QHMAPVObject.h"
#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/device/NetworkState.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {

struct QHMAStoredRow {
    long long id = 0;
    std::string type;
    long long occurTime = 0;
    nlohmann::json data;
};

// One launch of an application on `sandbox`: current on this thread while it lives, ended (as
// the phone ends a process) when it goes.
class QHMALaunch {
public:
    explicit QHMALaunch(const std::filesystem::path& sandbox)
        : context_(platform::ApplicationContext::create(sandbox, nullptr).value())
        , scope_(context_)
    {
    }

    ~QHMALaunch() { context_->end(); }

    QHMALaunch(const QHMALaunch&) = delete;
    QHMALaunch& operator=(const QHMALaunch&) = delete;

    const std::shared_ptr<platform::ApplicationContext>& context() const { return context_; }

private:
    std::shared_ptr<platform::ApplicationContext> context_;
    platform::ApplicationContext::Scope scope_;
};

// Waits until everything queued on the library's operation queue (recordings, writes, checks) has
// run.
inline void qhmaDrain() { QHMA::sharedMA()->operateQueue()->waitUntilAllOperationsAreFinished(); }

// Runs the library's three queues until none has work left (a step may queue work on another).
inline void qhmaSettleQueues()
{
    const auto qhma = QHMA::sharedMA();
    for (int round = 0; round < 100; ++round) {
        qhma->startupOperateQueue()->waitUntilAllOperationsAreFinished();
        qhma->operateQueue()->waitUntilAllOperationsAreFinished();
        qhma->networkQueue()->waitUntilAllOperationsAreFinished();
        if (qhma->startupOperateQueue()->operationCount() == 0 && qhma->operateQueue()->operationCount() == 0
            && qhma->networkQueue()->operationCount() == 0)
            return;
    }
    ADD_FAILURE() << "the library's queues never came to rest";
}

// A page view as a screen sends it: the one shared record, reset and refilled for each report.
inline void qhmaSendPageView(const std::shared_ptr<QHMAPVObject>& record, const std::optional<std::string>& pin,
    const std::string& page, const std::string& previous)
{
    for (auto* field : { &record->currentPageUrl, &record->previousPageUrl, &record->loadTime, &record->uidCat,
             &record->currentPageParams, &record->referParam })
        *field = "";
    record->pin = pin;
    record->currentPageUrl = page;
    record->previousPageUrl = previous;
    QHMA::sendPagePv(record, nullptr);
}

inline std::vector<QHMAStoredRow> qhmaStoredRows(const std::string& table = QHMA::kPerformancePVTable)
{
    std::vector<QHMAStoredRow> rows;
    const auto queue = QHMA::sharedMA()->databaseQueue();
    EXPECT_TRUE(queue);
    if (!queue)
        return rows;
    const bool performance = table == QHMA::kPerformancePVTable;
    queue->inDatabase([&](MAFMDatabase& db) {
        const auto result
            = db.executeQuery(performance ? "SELECT id, type, occurTime, data FROM performancepv ORDER BY id"
                                          : "SELECT id, '', occurTime, data FROM networkabnormal ORDER BY id");
        ASSERT_TRUE(result);
        while (result->next()) {
            auto parsed
                = platform::NSJSONSerialization::JSONObjectWithData(result->stringForColumnIndex(3).value_or(""));
            rows.push_back({ result->longLongIntForColumnIndex(0), result->stringForColumnIndex(1).value_or(""),
                result->longLongIntForColumnIndex(2), parsed.hasValue() ? parsed.value() : nlohmann::json() });
        }
    });
    return rows;
}

// A text field of a stored event; "" when it is absent or not a text.
inline std::string qhmaText(const nlohmann::json& event, const char* key)
{
    return event.contains(key) && event[key].is_string() ? event[key].get<std::string>() : std::string();
}

// The keys of a stored event, sorted.
inline std::vector<std::string> qhmaKeys(const nlohmann::json& event)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : event.items())
        keys.push_back(key);
    return keys;
}

inline void qhmaSetNetwork(platform::NetworkState state)
{
    platform::Device::current()->network().setState(std::move(state));
}

} // namespace fieldlark::test
