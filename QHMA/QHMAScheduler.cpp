// The facade's strategy readings, strategy requests and updates, the send decision and the
// application's life-cycle handlers.

#include "QHMA/QHMA.h"

#include "QHMA/MAStrategy.h"
#include "QHMA/MAUtils.h"
#include "QHMA/QHMAEndpoints.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/net/NSHTTPURLResponse.h"

namespace {

bool qhmaSchedulerIsMobileNetwork(const std::string& networkType)
{
    return networkType == "WIFI" || networkType == "4G" || networkType == "3G" || networkType == "2G";
}

std::int32_t qhmaSchedulerMinInterval(const MAStrategy& strategy, const std::string& networkType)
{
    if (networkType == "WIFI")
        return strategy.sendMinIntervalWifi();
    if (networkType == "4G")
        return strategy.sendMinInterval4G();
    if (networkType == "3G")
        return strategy.sendMinInterval3G();
    return strategy.sendMinInterval2G();
}

} // namespace

std::int32_t QHMA::handleLinesStratege(const std::string& key, const nlohmann::json& dict)
{
    return MAStrategy::entryValue(dict, key, MAStrategy::kDefaultLines);
}

std::int32_t QHMA::handleIntervalStratege(const std::string& key, const nlohmann::json& dict)
{
    return MAStrategy::entryValue(dict, key, MAStrategy::kDefaultInterval);
}

MAStrategy& QHMA::strategyOfTable(const std::string& table) const
{
    return table == kPerformancePVTable ? *performancePVStrategy_ : *networkAbnormalStrategy_;
}

void QHMA::queryStrategyByType(int type)
{
    if (type != 0 && type != 1)
        return;
    const MAStrategy& strategy = type == 0 ? *networkAbnormalStrategy_ : *performancePVStrategy_;
    // Written as is, without escaping: the strategy host splits the raw body on "&" and "=".
    const std::string body
        = "os=i&item=" + projectID().value_or(platform::NSNilDescription) + "&v=" + strategy.strategyVersion();
    debugLog("common params: %@", body);
    enqueueRequest(QHMAEndpoints::strategyURL(type), body,
        [weak = weak_from_this(), type](std::shared_ptr<platform::NSHTTPURLResponse> response,
            std::optional<std::string> data, std::optional<platform::NSError> error) {
            // The completion runs on the network queue; the instance goes with its process.
            const auto self = weak.lock();
            if (!self)
                return;
            if (error) {
                self->debugLog("querying strategy (type:%d) failed: %@", type, error->description());
            } else if (response && response->statusCode() != 200) {
                self->debugLog("querying strategy (type:%d) failed with status %ld", type, response->statusCode());
            } else {
                const std::string text = data.value_or("");
                self->debugLog(type == 1 ? "get strategy pv from server: %@" : "get strategy netWork from server: %@",
                    text);
                self->updateStrategyWithString(text, type);
            }
            // Whatever the answer, the table gets its send check: rows may have waited for it.
            self->enqueue(self->operateQueue_, [type](QHMA& qhma) {
                if (type == 1)
                    qhma.checkAndSendPerformancePVData();
                else
                    qhma.checkAndSendNetworkAbnormalData();
            });
        },
        {});
}

void QHMA::updateStrategyWithString(const std::string& answer, int type)
{
    if ((type != 0 && type != 1) || answer.empty())
        return;
    auto parsed = platform::NSJSONSerialization::JSONObjectWithData(answer);
    if (!parsed.hasValue() || !parsed.value().is_object()) {
        debugLog("JSON deserialization failed for %@", answer);
        return;
    }
    const nlohmann::json& dict = parsed.value();
    // Only a text counts: a number 0 is not an answer the host gives, so it is not applied.
    if (!dict.contains("code") || !dict["code"].is_string()
        || platform::NSString::intValue(dict["code"].get<std::string>()) != 0)
        return;
    MAStrategy& strategy = type == 0 ? *networkAbnormalStrategy_ : *performancePVStrategy_;
    // Deliberately wider than loading, which accepts only "1": "2" switches the table on now and
    // loads as off at the next launch.
    if (dict.contains("ret") && dict["ret"].is_string())
        strategy.setIsSendEnabled(platform::NSString::intValue(dict["ret"].get<std::string>()) > 0);
    const std::optional<nlohmann::json> answerDict = dict;
    const auto apply = [&](const char* key, void (MAStrategy::*set)(std::int32_t), std::int32_t current) {
        (strategy.*set)(MAStrategy::entryValue(answerDict, key, current));
    };
    apply("wifiInt", &MAStrategy::setSendMinIntervalWifi, strategy.sendMinIntervalWifi());
    apply("wifiSz", &MAStrategy::setSendMinLinesWifi, strategy.sendMinLinesWifi());
    apply("g4Int", &MAStrategy::setSendMinInterval4G, strategy.sendMinInterval4G());
    apply("g4Sz", &MAStrategy::setSendMinLines4G, strategy.sendMinLines4G());
    apply("g3Int", &MAStrategy::setSendMinInterval3G, strategy.sendMinInterval3G());
    apply("g3Sz", &MAStrategy::setSendMinLines3G, strategy.sendMinLines3G());
    apply("g2Int", &MAStrategy::setSendMinInterval2G, strategy.sendMinInterval2G());
    apply("g2Sz", &MAStrategy::setSendMinLines2G, strategy.sendMinLines2G());
    // The version is not read here: a new `v` goes out from the next launch, when this answer is
    // loaded.
    MAUtils::setUserDefaultValue(answer, type == 0 ? kNetworkStrategyKey : kPerformanceStrategyKey);
}

void QHMA::checkAndSendData()
{
    ++sendChecks_;
    checkAndSendNetworkAbnormalData();
    checkAndSendPerformancePVData();
}

void QHMA::checkAndSendNetworkAbnormalData() { checkAndSend(kNetworkAbnormalTable); }

void QHMA::checkAndSendPerformancePVData()
{
    debugLog("Begin Check&Send PV Data");
    checkAndSend(kPerformancePVTable);
}

void QHMA::checkAndSend(const std::string& table)
{
    const std::string networkType = MAUtils::getNetWorkType();
    const MAStrategy& strategy = strategyOfTable(table);
    if (!databaseQueue_ || !strategy.isSendEnabled() || !qhmaSchedulerIsMobileNetwork(networkType))
        return;
    bool send = false;
    databaseQueue_->inDatabase([&](MAFMDatabase& db) {
        long long count = 0;
        if (const auto rows = db.executeQuery("SELECT COUNT(*) FROM " + table); rows && rows->next())
            count = rows->longLongIntForColumnIndex(0);
        // Compared as unsigned 32-bit numbers: a threshold of 0 always fires, a negative one never
        // fires by count.
        if (static_cast<std::uint32_t>(count)
            >= static_cast<std::uint32_t>(strategy.minLinesForNetworkType(networkType))) {
            send = true;
            return;
        }
        const auto oldest = db.executeQuery("select occurTime from " + table + " limit 1");
        if (!oldest || !oldest->next())
            return;
        const double age = platform::NSDate::date().timeIntervalSince1970()
            - static_cast<double>(oldest->longLongIntForColumnIndex(0));
        oldest->close();
        send = age >= qhmaSchedulerMinInterval(strategy, networkType);
    });
    if (!send)
        return;
    enqueue(operateQueue_, [table](QHMA& self) { self.queryAndSend(table); });
}

void QHMA::onDidApplicationBecomeActive()
{
    enqueue(startupOperateQueue_, [](QHMA& self) {
        self.queryStrategyByType(0);
        self.queryStrategyByType(1);
    });
}

void QHMA::onWillApplicationEnterBackground() { cancelWaitingWork(); }

void QHMA::onDidApplicationRecvMemoryWarning() { cancelWaitingWork(); }

void QHMA::cancelWaitingWork()
{
    // The operation queue is left alone: it holds the recordings of page views, clicks and
    // reports already handed over, the writes of accepted events and the deletes of acknowledged
    // rows. Dropped, an event would be lost for good and acknowledged rows would go up twice.
    startupOperateQueue_->cancelAllOperations();
    networkQueue_->cancelAllOperations();
    std::vector<std::string> idled;
    {
        std::lock_guard lock(uploadsMutex_);
        for (const auto& upload : waitingUploads_) {
            auto expected = UploadClaim::Waiting;
            if (upload.claim->compare_exchange_strong(expected, UploadClaim::Cancelled) && !upload.table.empty())
                idled.push_back(upload.table);
        }
        waitingUploads_.clear();
    }
    // A table whose upload will never run goes back to idle so the next trigger reads a new
    // batch; a running upload keeps its table sending until its answer is handled.
    for (const auto& table : idled)
        strategyOfTable(table).setIsSendingData(false);
}
