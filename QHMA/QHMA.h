#pragma once

// The analytics library's facade: the application configures it at launch and hands it every page
// view and click; every other piece of the library reaches the configuration, the session record,
// the queues, the store, the strategies and the campaign record through it.
//
// One instance per application process (`sharedMA`), made by the first class operation and gone
// with the process: its database is closed then, and work it left queued is dropped unrun.
// Everything it owns is made once, in `create`: three operation queues that each run one
// operation at a time ("com.qh.startupopqueue.MA" for the activation work, "com.qh.opqueue.MA"
// for recording, store writes, batch reads and deletes, "com.qh.queue.MA" for HTTP), the
// database queue of ".QHMA.sqlite" in Documents, the two upload strategies and the campaign
// record.
//
// Threads: the class operations are called on the main thread and return at once. A page view or
// click is taken (its record's dictionary form and the params) at the call, so the screens may
// reset and refill their one shared record straight away; recording runs later on the operation
// queue, in call order, and numbers page views there. The configuration, the campaign record and
// the sequence number are read from the queues: the first two behind the instance's lock, the
// number atomic. Queued work holds the instance weakly and does nothing once it has gone.
//
//   QHMA::startAppID(std::string("HL0731_201506"));
//   QHMA::sendPagePv(model->qhPvObject(), nullptr);

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "QHMA/MAFMDatabase.h"
#include "QHMA/QHUTMObject.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSLog.h"

class MAStrategy;
class QHMAClObject;
class QHMAPVObject;

namespace platform {
class NSHTTPURLResponse;
class NSOperationQueue;
class UIWebView;
} // namespace platform

// A stored event as the batch read hands it on: its row beside it, so the event keeps whatever
// entries it has (its own "id" included) and the delete names rows by number only. The event is
// kept as the JSON text the store holds ("{}" for a row whose text is not a JSON object), so an
// upload sends it unchanged without making and unmaking thousands of dictionaries.
struct QHMAStoredEvent {
    long long rowID = 0;
    std::string json = "{}";

    // The event's dictionary.
    nlohmann::json event() const;
    bool operator==(const QHMAStoredEvent&) const = default;
};

class QHMA : public std::enable_shared_from_this<QHMA> {
public:
    // Rows a table holds at most; an event that finds its table full is dropped.
    static constexpr long long kMaxRowsPerTable = 10000;
    static constexpr char kNetworkAbnormalTable[] = "networkabnormal";
    static constexpr char kPerformancePVTable[] = "performancepv";
    static constexpr char kDatabaseFileName[] = ".QHMA.sqlite";
    // The last applied strategy answer of each table, kept whole as received.
    static constexpr char kNetworkStrategyKey[] = "MA_sdk_strate_network";
    static constexpr char kPerformanceStrategyKey[] = "MA_sdk_strate_performance";
    // An upload answered otherwise than with an acknowledgement holds back its table this long.
    static constexpr double kFailureBackoffSeconds = 300;

    // The current process's instance, made on first use.
    static std::shared_ptr<QHMA> sharedMA();

    ~QHMA();
    QHMA(const QHMA&) = delete;
    QHMA& operator=(const QHMA&) = delete;

    // Class operations, in the order the application meets them.
    static void setDebugMode(bool debugMode);
    static bool getDebugMode();
    // The analytics key becomes the project id and the session record starts.
    static void startAppID(const std::optional<std::string>& appID);
    static void setAppChannel(const std::optional<std::string>& channel);
    static void setAppOsPlant(const std::optional<std::string>& osPlant);
    static void setAppVersionBundle(const std::optional<std::string>& version);
    static void setAppVersionBuild(const std::optional<std::string>& build);
    static void setAppVersionCode(const std::optional<std::string>& versionCode);
    // Session start: visit counter, session times, sequence back to 0.
    static void setAppSessionInfo();
    static void updateSquenceNum();
    static std::string curSquenceNum();
    // "<device id>|<visit counter as stored>".
    static std::string curSession();
    // Take the record's fields and the params now; record them on the operation queue.
    static void sendPagePv(const std::shared_ptr<QHMAPVObject>& pv, const nlohmann::json& params);
    static void sendClick(const std::shared_ptr<QHMAClObject>& click, const nlohmann::json& params);
    static void sendNetworkAbnormalData(const nlohmann::json& data);
    // Merges campaign data into the shared campaign record and keeps it.
    static void setUTM(const nlohmann::json& utm);
    // Hands the campaign and session data to a web page as the script variable `__clsparam`.
    static void setUTMParam(const std::shared_ptr<platform::UIWebView>& webView, const std::optional<std::string>& url,
        const std::optional<std::string>& pin);

    // Recording, on the operation queue. `record` is the dictionary form taken at the call.
    void recordPVData(const nlohmann::json& record, const nlohmann::json& params);
    void recordClickData(const nlohmann::json& record, const nlohmann::json& params);
    void recordNetworkAbnormalData(const nlohmann::json& data);
    // A text as it is, a number as its decimal text, null as "", anything else its "%@" text.
    static std::string wrapString(const nlohmann::json& value);
    // The entries whose value is neither "" nor "(null)".
    static nlohmann::json getSafeDictionary(const nlohmann::json& dictionary);
    nlohmann::json reBuildParamsPVData(const nlohmann::json& m) const;
    nlohmann::json reBuildParamsClickData(const nlohmann::json& m) const;

    // The store (QHMAStore.cpp).
    const std::shared_ptr<MAFMDatabaseQueue>& databaseQueue() const { return databaseQueue_; }
    void insertNetworkAbnormalWithData(const nlohmann::json& data);
    void insertPerformancePVWithData(const nlohmann::json& data, const std::string& type);
    void queryAndSendNetworkAbnormalData();
    void queryAndSendPerformancePVData();
    // `froMAble` is "networkabnormal" or "performancepv"; any other name deletes nothing.
    void removeSentDataByIDs(const std::vector<long long>& ids, const std::string& froMAble);

    // Strategies and the send decision (QHMAScheduler.cpp).
    static std::int32_t handleLinesStratege(const std::string& key, const nlohmann::json& dict);
    static std::int32_t handleIntervalStratege(const std::string& key, const nlohmann::json& dict);
    // 0: the network-abnormal strategy, 1: the page-view and click strategy.
    void queryStrategyByType(int type);
    void updateStrategyWithString(const std::string& answer, int type);
    void checkAndSendData();
    void checkAndSendNetworkAbnormalData();
    void checkAndSendPerformancePVData();
    void onDidApplicationBecomeActive();
    void onWillApplicationEnterBackground();
    void onDidApplicationRecvMemoryWarning();

    // Uploads of one batch each (QHMAUpload.cpp).
    void sendNetworkAbnormalData(std::vector<QHMAStoredEvent> events);
    void sendPerformancePVData(std::vector<QHMAStoredEvent> events);
    // The envelopes, without `data`.
    nlohmann::json commonParamsForNetwork() const;
    nlohmann::json commonParamsPVData() const;
    // (response, body, error) as the synchronous load answers them.
    using RequestCompletion = std::function<void(std::shared_ptr<platform::NSHTTPURLResponse> response,
        std::optional<std::string> data, std::optional<platform::NSError> error)>;
    // One POST on the network queue: 30 s, no header fields of its own; the completion runs there.
    void requestURL(const std::string& address, std::string withPostBody, RequestCompletion completionHandler);

    // Fields.
    const std::shared_ptr<platform::NSOperationQueue>& startupOperateQueue() const { return startupOperateQueue_; }
    const std::shared_ptr<platform::NSOperationQueue>& operateQueue() const { return operateQueue_; }
    const std::shared_ptr<platform::NSOperationQueue>& networkQueue() const { return networkQueue_; }
    const std::shared_ptr<MAStrategy>& performancePVStrategy() const { return performancePVStrategy_; }
    const std::shared_ptr<MAStrategy>& networkAbnormalStrategy() const { return networkAbnormalStrategy_; }
    QHUTMObject utmObject() const;
    std::optional<std::string> projectID() const;
    bool isDebug() const;
    std::optional<std::string> channel() const;
    std::optional<std::string> appVersion() const;
    std::optional<std::string> appVersionCode() const;
    std::optional<std::string> appVersionBuild() const;
    std::optional<std::string> osPlant() const;
    std::int32_t squenceNum() const { return squenceNum_; }

    // Testing
    // Told every class operation by selector name as it is sent (so a test sees the order across
    // libraries).
    static void setCallObserverForTesting(std::function<void(std::string_view call)> observer);
    // Takes every batch the batch read hands on, with the table's name, instead of the uploader:
    // the rows stay and the table goes back to idle, as after a refused upload.
    using BatchHandler = std::function<void(const std::string& table, const std::vector<QHMAStoredEvent>& events)>;
    void setBatchHandlerForTesting(BatchHandler handler);
    // How many send checks have run.
    long sendChecksForTesting() const { return sendChecks_; }

private:
    struct Configuration {
        std::optional<std::string> projectID;
        bool isDebug = false;
        std::optional<std::string> channel;
        std::optional<std::string> appVersion;
        std::optional<std::string> appVersionCode;
        std::optional<std::string> appVersionBuild;
        std::optional<std::string> osPlant;
    };

    // An event made JSON, waiting for the store's next write.
    struct PendingWrite {
        std::string table;
        std::string type;
        long long occurTime = 0;
        std::string json;
    };

    QHMA() = default;
    static std::shared_ptr<QHMA> create();
    static QHUTMObject loadUTMObject();
    // A JSON text kept in the user defaults, parsed; nothing when absent or not JSON.
    static std::optional<nlohmann::json> keptJSON(const std::string& key);
    void openStore();
    static std::string nowMilliseconds();
    // pid, seq, ctm, vts and nty: what every page view and click carries.
    nlohmann::json sessionFields(const nlohmann::json& m) const;

    // Changes the configuration under the lock, then tells the call observer outside it.
    void recordCall(std::string_view call, const std::function<void(Configuration&)>& change = {});
    // Adds `work` to a queue, holding this instance weakly.
    void enqueue(const std::shared_ptr<platform::NSOperationQueue>& queue, std::function<void(QHMA&)> work);
    template <class... Args>
    void debugLog(std::string_view format, const Args&... args) const
    {
        if (isDebug())
            platform::NSLog(format, args...);
    }

    // Store internals (QHMAStore.cpp).
    void insertWithData(const nlohmann::json& data, const std::string& table, const std::string& type);
    void scheduleWrite();
    void writePending();
    void queryAndSend(const std::string& table);
    // True when the batch handler for testing took the batch.
    bool handOverBatch(const std::string& table, const std::vector<QHMAStoredEvent>& events);

    // Scheduler and upload internals (QHMAScheduler.cpp, QHMAUpload.cpp).
    MAStrategy& strategyOfTable(const std::string& table) const;
    void checkAndSend(const std::string& table);
    void sendBatch(const std::string& table, std::vector<QHMAStoredEvent> events);
    // The envelope's JSON text with the events as its `data`; nothing when it cannot be written.
    static std::optional<std::string> envelopeJSON(nlohmann::json envelope, const std::vector<QHMAStoredEvent>& events);
    void handleUploadAnswer(const std::string& table, const std::vector<long long>& ids,
        const std::optional<std::string>& answer);
    // Background and memory warning: drops the waiting activation and network work; a table whose
    // waiting upload went with it is idle again, one whose upload is running stays sending.
    void cancelWaitingWork();
    // A POST whose operation the cancellation may take back: `table` names the upload's table.
    void enqueueRequest(const std::string& address, std::string body, RequestCompletion completion,
        const std::string& table);
    template <class T>
    T configured(T Configuration::*field) const
    {
        std::lock_guard lock(mutex_);
        return configuration_.*field;
    }

    std::shared_ptr<platform::NSOperationQueue> startupOperateQueue_;
    std::shared_ptr<platform::NSOperationQueue> operateQueue_;
    std::shared_ptr<platform::NSOperationQueue> networkQueue_;
    std::shared_ptr<MAFMDatabaseQueue> databaseQueue_;
    std::shared_ptr<MAStrategy> performancePVStrategy_;
    std::shared_ptr<MAStrategy> networkAbnormalStrategy_;
    std::atomic<std::int32_t> squenceNum_ { 0 };
    std::atomic<long> sendChecks_ { 0 };

    mutable std::mutex mutex_;
    Configuration configuration_;
    QHUTMObject utmObject_;
    std::function<void(std::string_view)> callObserver_;
    BatchHandler batchHandler_;

    // Uploads added to the network queue and not started yet: whichever of the operation and the
    // cancellation claims one first decides whether it runs.
    enum class UploadClaim { Waiting, Started, Cancelled };
    struct WaitingUpload {
        std::string table;
        std::shared_ptr<std::atomic<UploadClaim>> claim;
    };
    std::mutex uploadsMutex_;
    std::vector<WaitingUpload> waitingUploads_;

    std::mutex writeMutex_;
    std::vector<PendingWrite> pendingWrites_;
    bool writeScheduled_ = false;
};
