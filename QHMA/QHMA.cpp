/*
 * Configuration, session bookkeeping and recording side of the analytics facade. Each class
 * operation fetches the shared instance, changes its configuration under the lock through
 * recordCall, and reports its name to the test observer. Page views, clicks and network reports
 * are copied at the call and recorded later on the serial operation queue. Recording drops empty
 * and "(null)" values, merges params under the record's own entries as text, and adds session
 * fields; page views also get the session times and campaign. The result goes to the store's
 * insert methods. The session record is the visit counter and three millisecond times in the user
 * defaults, plus the atomic sequence number that setAppSessionInfo resets and each recorded page
 * view raises.
 */
#include "QHMA/QHMA.h"

#include <cctype>

#include "QHMA/MAStrategy.h"
#include "QHMA/MAUtils.h"
#include "QHMA/QHMAClObject.h"
#include "QHMA/QHMAPVObject.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/Description.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/foundation/NotificationNames.h"

namespace {

// User-default keys of the session record, all held as text; the three times are milliseconds
// since 1970 as written by nowMilliseconds.
constexpr char kQHMAVisitTimesKey[] = "MA_sdk_visit_times";
constexpr char kQHMACurSessionTimeKey[] = "MA_sdk_cur_session_time";
constexpr char kQHMAPreSessionTimeKey[] = "MA_sdk_pre_session_time";
constexpr char kQHMAFirstSessionTimeKey[] = "MA_sdk_first_session_time";

// With at most one operation running, work added to such a queue never overlaps, which the
// recording and store steps rely on.
std::shared_ptr<platform::NSOperationQueue> qhmaSerialQueue(const char* name)
{
    auto queue = platform::NSOperationQueue::create();
    queue->setName(name);
    queue->setMaxConcurrentOperationCount(1);
    return queue;
}

} // namespace

std::string QHMA::nowMilliseconds()
{
    // "%.0f" drops the fraction by rounding, so 12.3456 s gives "12346".
    return platform::NSString::stringWithFormat("%.0f", platform::NSDate::date().timeIntervalSince1970() * 1000);
}

std::optional<nlohmann::json> QHMA::keptJSON(const std::string& key)
{
    // Absent text and text that does not parse both give nothing, so the caller cannot tell them
    // apart.
    const auto text = MAUtils::getUserDefaultValueWithKey(key);
    if (!text)
        return std::nullopt;
    auto parsed = platform::NSJSONSerialization::JSONObjectWithData(*text);
    if (!parsed.hasValue())
        return std::nullopt;
    return std::move(parsed).value();
}

std::shared_ptr<QHMA> QHMA::sharedMA()
{
    return platform::ApplicationContext::current()->shared<QHMA>([] { return create(); });
}

std::shared_ptr<QHMA> QHMA::create()
{
    // The constructor is private, so make_shared cannot be used here.
    auto instance = std::shared_ptr<QHMA>(new QHMA());
    instance->startupOperateQueue_ = qhmaSerialQueue("com.qh.startupopqueue.MA");
    instance->operateQueue_ = qhmaSerialQueue("com.qh.opqueue.MA");
    instance->networkQueue_ = qhmaSerialQueue("com.qh.queue.MA");
    // Each strategy starts from the last answer kept for its table, or from nothing on a first run
    // or unreadable text.
    instance->networkAbnormalStrategy_ = MAStrategy::loadFromAnswer(keptJSON(kNetworkStrategyKey));
    instance->performancePVStrategy_ = MAStrategy::loadFromAnswer(keptJSON(kPerformanceStrategyKey));
    instance->utmObject_ = loadUTMObject();
    instance->openStore();

    // Raw `this` in the handlers: the centre holds the registrations weakly (through the
    // instance's weak reference) and the destructor removes them.
    const auto center = platform::NSNotificationCenter::defaultCenter();
    QHMA* self = instance.get();
    center->addObserver(
        instance, [self](const platform::NSNotification&) { self->onDidApplicationBecomeActive(); },
        std::string(platform::UIApplicationDidBecomeActiveNotification));
    // The did-enter-background notification drives the handler named for will-enter-background.
    center->addObserver(
        instance, [self](const platform::NSNotification&) { self->onWillApplicationEnterBackground(); },
        std::string(platform::UIApplicationDidEnterBackgroundNotification));
    center->addObserver(
        instance, [self](const platform::NSNotification&) { self->onDidApplicationRecvMemoryWarning(); },
        std::string(platform::UIApplicationDidReceiveMemoryWarningNotification));
    return instance;
}

QHMA::~QHMA()
{
    // Logged before removing the observers; debugLog still reads isDebug under the lock here.
    debugLog("dealloc called");
    // When there is no default centre, removal is skipped.
    if (const auto center = platform::NSNotificationCenter::defaultCenter())
        center->removeObserver(this);
}

void QHMA::recordCall(std::string_view call, const std::function<void(Configuration&)>& change)
{
    // The observer is copied under the lock and called after it is released, because mutex_ is not
    // recursive and an observer that calls a class operation would otherwise deadlock.
    std::function<void(std::string_view)> observer;
    {
        std::lock_guard lock(mutex_);
        // The sends pass no change and only report themselves.
        if (change)
            change(configuration_);
        observer = callObserver_;
    }
    if (observer)
        observer(call);
}

void QHMA::enqueue(const std::shared_ptr<platform::NSOperationQueue>& queue, std::function<void(QHMA&)> work)
{
    // The instance goes with its process; work left for it then has nothing to do.
    queue->addOperationWithBlock(platform::bindWeak(weak_from_this(), std::move(work)));
}

void QHMA::setDebugMode(bool debugMode)
{
    // Capturing debugMode by reference is fine because recordCall runs the change before
    // returning.
    sharedMA()->recordCall("setDebugMode:", [&](Configuration& c) { c.isDebug = debugMode; });
}

bool QHMA::getDebugMode() { return sharedMA()->isDebug(); }

void QHMA::startAppID(const std::optional<std::string>& appID)
{
    const auto instance = sharedMA();
    // The project id is set before the session starts, and the log comes last, so it appears only
    // if debug mode was switched on earlier.
    instance->recordCall("startAppID:", [&](Configuration& c) { c.projectID = appID; });
    setAppSessionInfo();
    instance->debugLog("QHMA started");
}

void QHMA::setAppChannel(const std::optional<std::string>& channel)
{
    sharedMA()->recordCall("setAppChannel:", [&](Configuration& c) { c.channel = channel; });
}

void QHMA::setAppOsPlant(const std::optional<std::string>& osPlant)
{
    sharedMA()->recordCall("setAppOsPlant:", [&](Configuration& c) { c.osPlant = osPlant; });
}

void QHMA::setAppVersionBundle(const std::optional<std::string>& version)
{
    sharedMA()->recordCall("setAppVersionBundle:", [&](Configuration& c) { c.appVersion = version; });
}

void QHMA::setAppVersionBuild(const std::optional<std::string>& build)
{
    sharedMA()->recordCall("setAppVersionBuild:", [&](Configuration& c) { c.appVersionBuild = build; });
}

void QHMA::setAppVersionCode(const std::optional<std::string>& versionCode)
{
    sharedMA()->recordCall("setAppVersionCode:", [&](Configuration& c) { c.appVersionCode = versionCode; });
}

void QHMA::setAppSessionInfo()
{
    // A counter below 1 is left as it is: only a counter that has started counts on.
    const auto visits = MAUtils::getUserDefaultValueWithKey(kQHMAVisitTimesKey);
    // First launch: no counter yet, so it starts at "1".
    if (!visits)
        MAUtils::setUserDefaultValue("1", kQHMAVisitTimesKey);
    else if (const long count = platform::NSString::integerValue(*visits); count >= 1)
        MAUtils::setUserDefaultValue(std::to_string(count + 1), kQHMAVisitTimesKey);

    // A new session numbers its page views from 0 again.
    sharedMA()->squenceNum_ = 0;

    // The last current time becomes the previous one before it is overwritten; swapping these
    // steps would make both hold now.
    if (const auto current = MAUtils::getUserDefaultValueWithKey(kQHMACurSessionTimeKey))
        MAUtils::setUserDefaultValue(*current, kQHMAPreSessionTimeKey);
    const std::string now = nowMilliseconds();
    MAUtils::setUserDefaultValue(now, kQHMACurSessionTimeKey);
    // On the very first session, first, previous and current times are all the same value, e.g.
    // all "12346".
    if (!MAUtils::getUserDefaultValueWithKey(kQHMAFirstSessionTimeKey)) {
        MAUtils::setUserDefaultValue(now, kQHMAFirstSessionTimeKey);
        MAUtils::setUserDefaultValue(now, kQHMAPreSessionTimeKey);
    }
}

// This and recordPVData raise the same atomic counter, so the two may run on different threads.
void QHMA::updateSquenceNum() { ++sharedMA()->squenceNum_; }

std::string QHMA::curSquenceNum() { return std::to_string(sharedMA()->squenceNum_.load()); }

std::string QHMA::curSession()
{
    // A counter never started shows as "(null)", e.g. "device id|(null)"; otherwise "device id|5".
    return MAUtils::getOpenUDID() + "|" + MAUtils::getUserDefaultValueWithKey(kQHMAVisitTimesKey).value_or("(null)");
}

void QHMA::sendPagePv(const std::shared_ptr<QHMAPVObject>& pv, const nlohmann::json& params)
{
    const auto instance = sharedMA();
    // The call is reported before its work is queued, so an observer sees call order, not
    // recording order.
    instance->recordCall("sendPagePv:params:");
    // The record is copied here: the screens reset and refill the same record for their next
    // report before this one is recorded.
    nlohmann::json record = pv ? pv->dictionary() : nlohmann::json();
    // params is copied into the closure as well, since the caller may change its object before the
    // operation runs.
    instance->enqueue(instance->operateQueue_,
        [record = std::move(record), params](QHMA& self) { self.recordPVData(record, params); });
}

void QHMA::sendClick(const std::shared_ptr<QHMAClObject>& click, const nlohmann::json& params)
{
    const auto instance = sharedMA();
    instance->recordCall("sendClick:params:");
    // A null click gives a null JSON value; getSafeDictionary turns that into {}, so nothing is
    // recorded.
    nlohmann::json record = click ? click->dictionary() : nlohmann::json();
    instance->enqueue(instance->operateQueue_,
        [record = std::move(record), params](QHMA& self) { self.recordClickData(record, params); });
}

void QHMA::sendNetworkAbnormalData(const nlohmann::json& data)
{
    const auto instance = sharedMA();
    instance->recordCall("sendNetworkAbnormalData:");
    // data is copied at the call, like the page-view record.
    instance->enqueue(instance->operateQueue_, [data](QHMA& self) { self.recordNetworkAbnormalData(data); });
}

namespace {

// Params first, then the record's own entries over them, every value as text.
nlohmann::json qhmaMergeRecord(const nlohmann::json& params, const nlohmann::json& filtered)
{
    nlohmann::json merged = nlohmann::json::object();
    // Params that are not an object, such as null from a nullptr argument, add nothing. With
    // params {"a":1,"b":"x"} and record {"b":"y"} the result is {"a":"1","b":"y"}.
    if (params.is_object())
        for (const auto& [key, value] : params.items())
            merged[key] = QHMA::wrapString(value);
    for (const auto& [key, value] : filtered.items())
        merged[key] = QHMA::wrapString(value);
    return merged;
}

} // namespace

void QHMA::recordPVData(const nlohmann::json& record, const nlohmann::json& params)
{
    // Every page view handed over counts, also one that is then dropped.
    ++squenceNum_;
    const nlohmann::json filtered = getSafeDictionary(record);
    // A disabled strategy or an empty filtered record drops the event, after the sequence number
    // already counted it.
    if (!performancePVStrategy_->isSendEnabled() || filtered.empty())
        return;
    // Stored with type "pv"; the rebuilt map has the record's fields over the session fields,
    // times and campaign.
    insertPerformancePVWithData(reBuildParamsPVData(qhmaMergeRecord(params, filtered)), "pv");
}

void QHMA::recordClickData(const nlohmann::json& record, const nlohmann::json& params)
{
    // Clicks leave the sequence number alone; their seq field shows how many page views were
    // recorded so far.
    const nlohmann::json filtered = getSafeDictionary(record);
    if (!performancePVStrategy_->isSendEnabled() || filtered.empty())
        return;
    insertPerformancePVWithData(reBuildParamsClickData(qhmaMergeRecord(params, filtered)), "cl");
}

void QHMA::recordNetworkAbnormalData(const nlohmann::json& data)
{
    // The network report needs its own strategy enabled and a non-empty object; anything else is
    // dropped without a log.
    if (!networkAbnormalStrategy_->isSendEnabled() || !data.is_object() || data.empty())
        return;
    debugLog("recordNetworkAbnormalData start");
    nlohmann::json report = nlohmann::json::object();
    for (const auto& [key, value] : data.items())
        report[key] = wrapString(value);
    debugLog("recordNetworkAbnormalData end: %@", report);
    // Lowered byte by byte, e.g. "WIFI" becomes "wifi". The unsigned cast keeps tolower defined
    // for bytes above 127. Page views and clicks keep nty in the case MAUtils gives it.
    std::string networkType = MAUtils::getNetWorkType();
    for (auto& c : networkType)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    report["net_type"] = networkType;
    insertNetworkAbnormalWithData(report);
}

std::string QHMA::wrapString(const nlohmann::json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_null())
        return "";
    // Numbers, booleans, arrays and objects all take platform::describe's text.
    return platform::describe(value);
}

nlohmann::json QHMA::getSafeDictionary(const nlohmann::json& dictionary)
{
    nlohmann::json safe = nlohmann::json::object();
    // A non-object input yields {}, which the callers treat as nothing to record.
    if (!dictionary.is_object())
        return safe;
    for (const auto& [key, value] : dictionary.items())
        if (!(value.is_string() && (value == "" || value == platform::NSNilDescription)))
            safe[key] = value;
    return safe;
}

nlohmann::json QHMA::reBuildParamsClickData(const nlohmann::json& m) const
{
    // Session fields go in first and update lets m's entries overwrite them, so a record's own
    // "seq" wins. The final filter drops the empty pid of a record without a pin.
    nlohmann::json out = sessionFields(m);
    out.update(m);
    return getSafeDictionary(out);
}

nlohmann::json QHMA::reBuildParamsPVData(const nlohmann::json& m) const
{
    // The session times and the campaign go in before the record's own entries, so a record
    // field or a params entry wins over either.
    nlohmann::json out = sessionFields(m);
    // A missing time becomes NSNilDescription, which the final filter removes, so the field is
    // absent rather than "(null)".
    out["fst"] = MAUtils::getUserDefaultValueWithKey(kQHMAFirstSessionTimeKey).value_or(platform::NSNilDescription);
    out["pst"] = MAUtils::getUserDefaultValueWithKey(kQHMAPreSessionTimeKey).value_or(platform::NSNilDescription);
    out["vct"] = MAUtils::getUserDefaultValueWithKey(kQHMACurSessionTimeKey).value_or(platform::NSNilDescription);
    out.update(utmObject().dictionary());
    out.update(m);
    return getSafeDictionary(out);
}

nlohmann::json QHMA::sessionFields(const nlohmann::json& m) const
{
    nlohmann::json out = nlohmann::json::object();
    // Without a pin, pid is "", which the callers' filter later drops.
    out["pid"] = m.contains("pin") ? MAUtils::getPinID(m["pin"]) : "";
    // seq is read when recording runs on the queue, not at the call.
    out["seq"] = std::to_string(squenceNum_.load());
    out["ctm"] = nowMilliseconds();
    // The counter is read as a number and written back as text, so a missing counter gives "0" and
    // a stored "07" gives "7".
    out["vts"] = std::to_string(
        platform::NSString::integerValue(MAUtils::getUserDefaultValueWithKey(kQHMAVisitTimesKey).value_or("0")));
    out["nty"] = MAUtils::getNetWorkType();
    return out;
}

// Each getter copies its field under the lock through configured, so a queue never reads a
// half-written value.
std::optional<std::string> QHMA::projectID() const { return configured(&Configuration::projectID); }

bool QHMA::isDebug() const { return configured(&Configuration::isDebug); }

std::optional<std::string> QHMA::channel() const { return configured(&Configuration::channel); }

std::optional<std::string> QHMA::appVersion() const { return configured(&Configuration::appVersion); }

std::optional<std::string> QHMA::appVersionCode() const { return configured(&Configuration::appVersionCode); }

std::optional<std::string> QHMA::appVersionBuild() const { return configured(&Configuration::appVersionBuild); }

std::optional<std::string> QHMA::osPlant() const { return configured(&Configuration::osPlant); }

void QHMA::setCallObserverForTesting(std::function<void(std::string_view call)> observer)
{
    const auto instance = sharedMA();
    // The instance's own lock is taken, so the swap cannot interleave with recordCall copying the
    // observer.
    std::lock_guard lock(instance->mutex_);
    instance->callObserver_ = std::move(observer);
}

void QHMA::setBatchHandlerForTesting(BatchHandler handler)
{
    // Set under the same lock that guards the configuration.
    std::lock_guard lock(mutex_);
    batchHandler_ = std::move(handler);
}
