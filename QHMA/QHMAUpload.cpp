// The facade's uploads: a batch of stored events in the envelope of its table, as JSON, gzip and
// the library's Base64, POSTed to the data host; an answer whose `c` reads "0" acknowledges the
// batch and its rows are deleted; any other outcome keeps the rows, holds the table back for
// 300 s and, for page views and clicks, stores a network-abnormal report about it.

#include "QHMA/QHMA.h"

#include <cctype>

#include "QHMA/MABase64.h"
#include "QHMA/MAGzip.h"
#include "QHMA/MAStrategy.h"
#include "QHMA/MAUtils.h"
#include "QHMA/QHMAEndpoints.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/foundation/Description.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLConnection.h"

namespace {

constexpr double kQHMAUploadTimeout = 30;

std::string qhmaUploadLower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The "%@" text of the answer's `c`: "(null)" when the answer is no JSON object or has none.
std::string qhmaUploadAnswerCode(const std::string& text)
{
    auto parsed = platform::NSJSONSerialization::JSONObjectWithData(text);
    if (!parsed.hasValue() || !parsed.value().is_object() || !parsed.value().contains("c"))
        return platform::NSNilDescription;
    return platform::describe(parsed.value()["c"]);
}

} // namespace

nlohmann::json QHMA::commonParamsForNetwork() const
{
    const std::string model = MAUtils::getDeviceModel();
    const std::string curTime = nowMilliseconds();
    return {
        { "machineCode", MAUtils::getOpenUDID() },
        { "machineType", model },
        { "app", model.empty() || model.find("iPhone") != std::string::npos ? "iphone" : "ipad" },
        { "os", "ios" },
        { "sdkVersion", "1.1" },
        { "osVersion", MAUtils::getOSVersion() },
        { "appVersion", appVersion().value_or("") },
        { "net", qhmaUploadLower(MAUtils::getNetWorkType()) },
        { "channel", channel().value_or("") },
        { "curTime", curTime },
        { "token", MAUtils::md5(curTime, kMARequestTokenKey) },
        { "build", appVersionBuild().value_or("") },
        { "std", projectID().value_or("") },
    };
}

nlohmann::json QHMA::commonParamsPVData() const
{
    return {
        { "clt", "app" },
        { "ver", "1.0" },
        { "jvr", "1.1" },
        { "net", MAUtils::getNetWorkType() },
        { "scr", MAUtils::getResolution() },
        { "dvc", MAUtils::machineName() },
        { "uid", MAUtils::getOpenUDID() },
        { "osv", MAUtils::getOSVersion() },
        { "std", projectID().value_or("") },
        { "osp", osPlant().value_or("") },
        { "apv", appVersion().value_or("") },
        { "apc", appVersionCode().value_or("") },
        { "bld", appVersionBuild().value_or("") },
        { "chf", channel().value_or("") },
    };
}

std::optional<std::string> QHMA::envelopeJSON(nlohmann::json envelope, const std::vector<QHMAStoredEvent>& events)
{
    // The events' stored texts are spliced in as the `data` member, in front of the other
    // members: each event goes up exactly as it was stored.
    envelope.erase("data");
    const auto head = MAUtils::stringFromJson(envelope);
    if (!head || head->size() < 2 || head->front() != '{')
        return std::nullopt;
    std::size_t size = head->size() + 16;
    for (const auto& stored : events)
        size += stored.json.size() + 1;
    std::string text;
    text.reserve(size);
    text += "{\"data\":[";
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i > 0)
            text += ',';
        text += events[i].json;
    }
    text += ']';
    if (head->size() > 2)
        text += ',';
    text.append(*head, 1, std::string::npos);
    return text;
}

void QHMA::sendNetworkAbnormalData(std::vector<QHMAStoredEvent> events)
{
    sendBatch(kNetworkAbnormalTable, std::move(events));
}

void QHMA::sendPerformancePVData(std::vector<QHMAStoredEvent> events)
{
    debugLog("Begin send pv data, status:%d", performancePVStrategy_->isSendingData() ? 1 : 0);
    sendBatch(kPerformancePVTable, std::move(events));
}

void QHMA::sendBatch(const std::string& table, std::vector<QHMAStoredEvent> events)
{
    const bool performance = table == kPerformancePVTable;
    MAStrategy& strategy = strategyOfTable(table);
    if (handOverBatch(table, events)) {
        strategy.setIsSendingData(false);
        return;
    }
    const double now = platform::NSDate::date().timeIntervalSince1970();
    if (now - strategy.lastFailedTimestamp() < kFailureBackoffSeconds) {
        if (performance)
            debugLog("Timeinterval since last fail < %d", static_cast<int>(kFailureBackoffSeconds));
        strategy.setIsSendingData(false);
        return;
    }
    // Each event goes up as it was stored, its own entries (an "id" among them) untouched; the
    // rows are named by their numbers alone.
    std::vector<long long> ids;
    ids.reserve(events.size());
    for (const auto& stored : events)
        ids.push_back(stored.rowID);
    const auto json = envelopeJSON(performance ? commonParamsPVData() : commonParamsForNetwork(), events);
    std::optional<std::string> body;
    if (json) {
        debugLog(performance ? "Sending performance data: %@" : "Sending network data: %@", *json);
        if (const auto zipped = MAGzip().gzipDeflate(*json))
            body = MABase64::encodeData(*zipped);
    } else {
        debugLog("json serialization for %@ failed", performance ? commonParamsPVData() : commonParamsForNetwork());
    }
    if (!body) {
        // Nothing can go up; the table must not stay sending, or its rows would wait for good.
        strategy.setIsSendingData(false);
        return;
    }
    if (performance)
        debugLog("post data size: %lu", static_cast<unsigned long>(body->size()));
    enqueueRequest(
        QHMAEndpoints::dataURL(performance ? 1 : 0), std::move(*body),
        [weak = weak_from_this(), table, ids = std::move(ids)](std::shared_ptr<platform::NSHTTPURLResponse>,
            std::optional<std::string> answer, std::optional<platform::NSError>) {
            // The completion runs on the network queue; the instance goes with its process, and
            // the rows stay for the next launch.
            if (const auto self = weak.lock())
                self->handleUploadAnswer(table, ids, answer);
        },
        table);
}

void QHMA::handleUploadAnswer(const std::string& table, const std::vector<long long>& ids,
    const std::optional<std::string>& answer)
{
    // Only the answer's `c` counts: neither the HTTP status nor the transport error is read, and a
    // failed request (no body) is an empty answer.
    const std::string text = answer.value_or("");
    debugLog("get strategy from server: %@", text);
    if (!text.empty() && qhmaUploadAnswerCode(text) == "0") {
        enqueue(operateQueue_, [ids, table](QHMA& self) { self.removeSentDataByIDs(ids, table); });
        return;
    }
    MAStrategy& strategy = strategyOfTable(table);
    strategy.setLastFailedTimestamp(static_cast<std::int32_t>(platform::NSDate::date().timeIntervalSince1970()));
    strategy.setIsSendingData(false);
    if (table != kPerformancePVTable)
        return;
    // The report goes straight to the store, whatever the network-abnormal strategy says.
    insertNetworkAbnormalWithData({
        { "errType", "5" },
        { "function", "" },
        { "occurTime",
            platform::NSString::stringWithFormat("%ld",
                static_cast<long>(platform::NSDate::date().timeIntervalSince1970())) },
        { "errCode", "2" },
        { "errMsg",
            text.empty() ? std::string("send performance pv data failed with http response not json")
                         : "send performance pv data failed with http response is " + text },
        { "errNum", "1" },
    });
}

void QHMA::requestURL(const std::string& address, std::string withPostBody, RequestCompletion completionHandler)
{
    enqueueRequest(address, std::move(withPostBody), std::move(completionHandler), {});
}

void QHMA::enqueueRequest(const std::string& address, std::string body, RequestCompletion completion,
    const std::string& table)
{
    auto claim = std::make_shared<std::atomic<UploadClaim>>(UploadClaim::Waiting);
    {
        std::lock_guard lock(uploadsMutex_);
        std::erase_if(waitingUploads_,
            [](const WaitingUpload& upload) { return *upload.claim != UploadClaim::Waiting; });
        waitingUploads_.push_back({ table, claim });
    }
    // Every operation of the network queue has the same very-low priority, so they run in the
    // order they were added, one at a time.
    networkQueue_->addOperationWithBlock([claim, address, body = std::move(body),
                                             completion = std::move(completion)]() mutable {
        auto expected = UploadClaim::Waiting;
        if (!claim->compare_exchange_strong(expected, UploadClaim::Started))
            return; // taken back by the background or memory-warning handler
        auto request
            = platform::NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(platform::NSURL::URLWithString(
                                                                                          address),
                platform::NSURLRequestUseProtocolCachePolicy, kQHMAUploadTimeout);
        request->setHTTPMethod("POST");
        request->setHTTPBody(std::move(body));
        std::shared_ptr<platform::NSHTTPURLResponse> response;
        std::optional<platform::NSError> error;
        auto data = platform::NSURLConnection::sendSynchronousRequest(request, &response, &error);
        if (completion)
            completion(std::move(response), std::move(data), std::move(error));
    });
}
