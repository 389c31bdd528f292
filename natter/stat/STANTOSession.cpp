/*
 * Keeps the statistics module's per-process session state and takes each event from submission to
 * its report strategy. A touch decides whether a new session begins (timeout, local midnight, or
 * no session yet) and submits that session's event. Submission caches events until the module's
 * instance exists, then flushes them ahead of the new one. Reporting counts each event against the
 * per-session cap and hands it to the instance's task queue, where the strategy step sends, stores
 * or drops it through the store and dispatcher. All session values share one recursive lock that
 * these calls take again as they nest.
 */
#include "natter/stat/STANTOSession.h"

#include <deque>
#include <random>
#include <vector>

#include "natter/stat/STANTO.h"
#include "natter/stat/STANTOConfig.h"
#include "natter/stat/STANTODispatcher.h"
#include "natter/stat/STANTOEvent.h"
#include "natter/stat/STANTOReachability.h"
#include "natter/stat/STANTOStore.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/Process.h"
#include "platform/foundation/Description.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/NSUserDefaults.h"

namespace {

// Shared by every function here; each field is read and written only while holding mutex.
struct STANTOModuleState {
    std::recursive_mutex mutex;
    std::int32_t sessionId = 0;
    // Second of the last touch; 0 until the first, so the first checking touch always counts as
    // timed out.
    std::uint32_t lastTouchSecs = 0;
    // Next local midnight in UTC seconds; 0 until the first session, so the first touch always
    // reaches it.
    std::uint32_t nextMidnightSecs = 0;
    std::uint32_t sessionEventCount = 0;
    bool kwReported = false;
    std::vector<std::shared_ptr<STANTOEvent>> pending;
};

std::shared_ptr<STANTOModuleState> stantoState()
{
    return platform::Process::current()->shared<STANTOModuleState>(
        [] { return std::make_shared<STANTOModuleState>(); });
}

std::int64_t stantoNowSeconds() { return static_cast<std::int64_t>(platform::NSDate::date().timeIntervalSince1970()); }

// The session's number: a generator seeded with the second of the draw, as the design re-seeds
// the C library's at each session, without touching the process's own generator.
std::int32_t stantoDrawSessionNumber(std::int32_t seconds)
{
    // A fresh engine per draw, so two sessions begun in the same second get the same number.
    std::minstd_rand generator(static_cast<std::uint32_t>(seconds) + 1);
    return static_cast<std::int32_t>(generator() & 0x7fffffff);
}

} // namespace

std::shared_ptr<STANTOTimingTables> stantoTimingTables()
{
    return platform::Process::current()->shared<STANTOTimingTables>(
        [] { return std::make_shared<STANTOTimingTables>(); });
}

std::int32_t stantoCurrentSessionId()
{
    const auto state = stantoState();
    std::lock_guard lock(state->mutex);
    return state->sessionId;
}

bool stantoIsStarted()
{
    if (STANTO::existingInstance())
        return true;
    platform::NSLog("[WARN]STANTO's init method is NOT invoked.");
    return false;
}

std::int32_t stantoNewSession()
{
    const auto state = stantoState();
    std::lock_guard lock(state->mutex);
    state->sessionEventCount = 0;
    const auto t = static_cast<std::int32_t>(stantoNowSeconds());
    // When this returns t plus the zone's offset, then with an offset of 3600 and t = 90000 local
    // is 93600, intoDay is 7200 and the mark is 90000 − 7200 + 86400 = 169200, the next local
    // midnight; the double modulo keeps intoDay in 0..86399 even for a negative local value.
    const std::int64_t local = platform::NSTimeZone::systemTimeZone().localSecondsFromUTC(t);
    const std::int64_t intoDay = ((local % 86400) + 86400) % 86400;
    state->nextMidnightSecs = static_cast<std::uint32_t>(t - intoDay + 86400);
    return stantoDrawSessionNumber(t);
}

std::uint32_t stantoTouchSession(bool checkTimeout, const std::optional<std::string>& appkey, bool isRealTime)
{
    const auto state = stantoState();
    std::unique_lock lock(state->mutex);
    const auto now = static_cast<std::uint32_t>(stantoNowSeconds());
    // Begins a session: a new number, a flush of all stored events under the app-launch strategy,
    // the session's own event and a forced KW report; it runs with the lock held, which the nested
    // calls take again.
    const auto startSession = [&] {
        const std::int32_t number = stantoNewSession();
        state->sessionId = number;
        if (number != 0 && STANTOConfig::getInstance()->reportStrategy() == STANTO_STRATEGY_APP_LAUNCH
            && STANTO::existingInstance())
            STANTOStore::getInstance()->sendCachedEvents(-1);
        auto event = std::make_shared<STANTOSessionEnv>();
        event->sid = static_cast<std::uint32_t>(number);
        event->appkey = appkey;
        event->isRealTime = isRealTime;
        stantoSubmitEvent(std::move(event));
        stantoReportKWOnce(true, appkey, false);
    };
    bool started = false;
    // Unsigned subtraction: with lastTouchSecs 0 the gap is the whole current second count, so the
    // first checking touch starts a session.
    if (checkTimeout && now - state->lastTouchSecs >= STANTOConfig::getInstance()->sessionTimeoutSecs()) {
        startSession();
        started = true;
    }
    // Skipped when the timeout has just begun a session, whose draw already moved the mark to the
    // next midnight.
    if (!started && now >= state->nextMidnightSecs)
        startSession();
    state->lastTouchSecs = now;
    // Last resort for a touch that began nothing while no session exists yet.
    if (state->sessionId == 0) {
        platform::NSLog("session == 0");
        startSession();
    }
    return static_cast<std::uint32_t>(state->sessionId);
}

void stantoReportKWOnce(bool force, const std::optional<std::string>& appkey, bool isRealTime)
{
    const auto config = STANTOConfig::getInstance();
    if (!config->statEnable())
        return;
    const auto state = stantoState();
    std::lock_guard lock(state->mutex);
    // Without force only the first call per process gets past here; the flag is set even when the
    // KW switch is off, so a later switch-on waits for a forced call.
    if (!force && state->kwReported)
        return;
    state->kwReported = true;
    if (!config->kw())
        return;
    auto event = std::make_shared<STANTOAdditionEvent>();
    event->sid = static_cast<std::uint32_t>(state->sessionId);
    event->appkey = appkey;
    event->isRealTime = isRealTime;
    stantoSubmitEvent(std::move(event));
}

void stantoReportAccountEvent(const std::optional<std::string>& appkey, bool isRealTime)
{
    const auto config = STANTOConfig::getInstance();
    if (!config->statEnable() || !config->account())
        return;
    auto event = std::make_shared<STANTOAccountEvent>();
    event->sid = static_cast<std::uint32_t>(stantoCurrentSessionId());
    event->appkey = appkey;
    event->isRealTime = isRealTime;
    stantoSubmitEvent(std::move(event));
}

std::string stantoDescribe(const nlohmann::json& value) { return platform::describe(value); }

std::string stantoTimedEventKey(const std::string& eventID, const std::optional<nlohmann::json>& args)
{
    // For eventID "pay" the key is "pay[" followed by each argument's description in order, with
    // no closing bracket; args that are missing or not an array leave just "pay[".
    std::string key = eventID + "[";
    if (args && args->is_array())
        for (const auto& arg : *args)
            key += stantoDescribe(arg);
    return key;
}

std::string stantoTimedKVEventKey(const std::string& eventID, const std::optional<nlohmann::json>& props)
{
    // nlohmann::json objects iterate their keys in sorted order, so the same properties give the
    // same key whatever order they were added in.
    std::string key = eventID + "{";
    if (props && props->is_object())
        for (const auto& [name, value] : props->items())
            key += name + stantoDescribe(value);
    return key;
}

void stantoSubmitEvent(std::shared_ptr<STANTOEvent> event)
{
    const auto state = stantoState();
    // Before the module's instance exists, events wait in the pending cache of at most 128; the
    // 129th and later are dropped with an error log.
    if (!stantoIsStarted()) {
        std::lock_guard lock(state->mutex);
        if (state->pending.size() < kSTANTOMaxPendingEvents)
            state->pending.push_back(std::move(event));
        else
            platform::NSLog("[ERROR]Too many cached sending events befor STANTO started.");
        return;
    }
    // Flush and report happen in one hold of the lock, so no other submission slips in between the
    // cached events and this one.
    std::lock_guard lock(state->mutex);
    stantoFlushPendingEvents();
    stantoReportEvent(std::move(event));
}

void stantoFlushPendingEvents()
{
    const auto state = stantoState();
    std::lock_guard lock(state->mutex);
    // A moved-from vector is only valid, not surely empty; the clear makes it empty.
    auto pending = std::move(state->pending);
    state->pending.clear();
    for (auto& waiting : pending)
        stantoReportEvent(std::move(waiting));
}

void stantoReportEvent(std::shared_ptr<STANTOEvent> event)
{
    if (!event) {
        stantoDebugLog("[WARN]NULL event to report.");
        return;
    }
    const auto state = stantoState();
    {
        std::lock_guard lock(state->mutex);
        // A cap of 0 or less means no cap; with a cap of 50 the 51st event of a session and every
        // later one are dropped until a new session resets the count.
        const std::int32_t cap = STANTOConfig::getInstance()->maxSessionStatReportCount();
        if (cap > 0 && state->sessionEventCount >= static_cast<std::uint32_t>(cap))
            return;
        ++state->sessionEventCount;
    }
    const auto instance = STANTO::existingInstance();
    if (!instance)
        return;
    // The strategy work runs on the instance's task queue, after the state lock has been released.
    instance->getTaskQueue()->async([event = std::move(event)]() mutable { stantoApplyStrategy(std::move(event)); });
}

void stantoApplyStrategy(std::shared_ptr<STANTOEvent> event)
{
    const auto config = STANTOConfig::getInstance();
    if (!config->statEnable())
        return;
    // The trace serialises (and counts) only while it is written.
    if (config->debugEnable())
        platform::NSLog("Report event :%@", event->toJsonString());
    // Real-time events always take the instant path; others use the configured strategy, which
    // smart reporting may still upgrade below.
    std::int32_t strategy = event->isRealTime ? STANTO_STRATEGY_INSTANT : config->reportStrategy();
    const auto reach = STANTOReachability::reachabilityForInternetConnection();
    const bool wifi = reach->isReachableViaWiFi();
    const auto store = STANTOStore::getInstance();
    // The no-cache Wi-Fi strategy drops the event without Wi-Fi and, unlike the others, never
    // checks general reachability.
    if (strategy == STANTO_STRATEGY_ONLY_WIFI_NO_CACHE && !wifi) {
        stantoDebugLog("Disard event since no active wifi network.");
        return;
    }
    // With no network at all, every other strategy just stores the event with no completion.
    if (strategy != STANTO_STRATEGY_ONLY_WIFI_NO_CACHE && !reach->isReachable()) {
        stantoDebugLog("Store event since no active network.");
        store->storeEvent(std::move(event), [] {});
        return;
    }
    // Smart reporting on Wi-Fi turns any other strategy into an instant send; batch, for instance,
    // becomes instant.
    if (strategy != STANTO_STRATEGY_ONLY_WIFI_NO_CACHE && config->smartReporting() && wifi)
        strategy = STANTO_STRATEGY_INSTANT;
    switch (strategy) {
    case STANTO_STRATEGY_INSTANT:
        stantoSendNow(std::move(event), -1);
        break;
    case STANTO_STRATEGY_BATCH:
        // The completion waits inside the store, so it finds the store when it runs rather than
        // holding it.
        store->storeEvent(std::move(event), [config] {
            const auto store = STANTOStore::getInstance();
            // With a minimum of 30, once 30 or more waiting events are counted, a send starts with
            // a limit of 30.
            const std::uint32_t stored = store->storedEventCount();
            if (stored >= config->minBatchReportCount())
                store->sendCachedEvents(static_cast<std::int32_t>(config->minBatchReportCount()));
            else
                stantoDebugLog("Stored event count:%d", stored);
        });
        break;
    case STANTO_STRATEGY_APP_LAUNCH:
    case STANTO_STRATEGY_DEVELOPER:
        store->storeEvent(std::move(event), [] {});
        break;
    case STANTO_STRATEGY_ONLY_WIFI:
        if (wifi)
            stantoSendNow(std::move(event), -1);
        else
            store->storeEvent(std::move(event), [] {});
        break;
    case STANTO_STRATEGY_PERIOD: {
        store->storeEvent(std::move(event), [] {});
        const auto now = static_cast<std::uint32_t>(stantoNowSeconds());
        auto defaults = platform::NSUserDefaults::standardUserDefaults();
        const auto last = static_cast<std::uint32_t>(defaults->integerForKey(kSTANTODataSentTimestampKey));
        // The first event under this strategy only records the second; with a period of 10
        // minutes, a later event 600 s or more after the mark sends all stored events and moves
        // the mark to now.
        if (last == 0) {
            defaults->setInteger(now, kSTANTODataSentTimestampKey);
            defaults->synchronize();
        } else if (now - last >= config->sendPeriodMinutes() * 60u) {
            store->sendCachedEvents(-1);
            defaults->setInteger(now, kSTANTODataSentTimestampKey);
            defaults->synchronize();
        }
        break;
    }
    case STANTO_STRATEGY_ONLY_WIFI_NO_CACHE:
        // An event whose send fails is lost: this strategy keeps nothing.
        STANTODispatcher::getInstance()->sendEvent(event, [event](bool) {});
        break;
    default:
        stantoDebugLog("Not supported report strategy:%d", strategy);
        break;
    }
}

void stantoSendNow(std::shared_ptr<STANTOEvent> event, std::int32_t batchCount)
{
    const auto store = STANTOStore::getInstance();
    if (store->storedEventCount() != 0) {
        // Behind the older stored events.
        store->storeEvent(std::move(event), [] { STANTOStore::getInstance()->sendCachedEvents(-1); });
        return;
    }
    // With nothing stored the event goes straight out; on success events stored meanwhile follow
    // under batchCount, and on failure the captured event is stored for a later send.
    STANTODispatcher::getInstance()->sendEvent(event, [event, batchCount](bool sent) {
        if (sent)
            STANTOStore::getInstance()->sendCachedEvents(batchCount);
        else
            STANTOStore::getInstance()->storeEvent(event, [] {});
    });
}

void stantoForgetLastTouch()
{
    const auto state = stantoState();
    std::lock_guard lock(state->mutex);
    state->lastTouchSecs = 0;
}
