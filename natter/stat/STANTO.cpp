/*
 * Runs the statistics module: starting under a key, timing pages and custom events, and recording
 * errors, exceptions, account, game-user and monitor events. It also follows application lifecycle
 * notifications. getInstance makes one instance per process and runs init, which sets up the task
 * queue, the store and the observers before the instance is published. A typical tracking call
 * checks the enable flag and the master switch, touches the session for a sid, fills an event and
 * hands it to stantoSubmitEvent. Begin and end calls meet in shared timing tables: begin stores a
 * start second under a lock, and end removes it to compute the duration.
 */
#include "natter/stat/STANTO.h"

#include "natter/stat/STANTOConfig.h"
#include "natter/stat/STANTODataConfigHolder.h"
#include "natter/stat/STANTOEvent.h"
#include "natter/stat/STANTOHelper.h"
#include "natter/stat/STANTOSession.h"
#include "natter/stat/STANTOStore.h"
#include "natter/stat/STANTOVersion.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/Process.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"

namespace {

// The process's instance: set once `init` has run, so the module counts as started only then.
// Making it is serialised on its own lock; reading it takes a short lock that is never held
// while anything else runs, since the module's other locks are taken while it is read.
struct STANTOInstanceSlot {
    std::recursive_mutex making;
    std::mutex reading;
    std::shared_ptr<STANTO> instance;
};

// Fetched from the current process's shared store; the lambda makes the slot when there is none
// yet.
std::shared_ptr<STANTOInstanceSlot> stantoInstanceSlot()
{
    return platform::Process::current()->shared<STANTOInstanceSlot>(
        [] { return std::make_shared<STANTOInstanceSlot>(); });
}

// Whole seconds since 1970. The cast to int64 truncates the double toward zero and the result is
// then narrowed to 32 bits, so 1000.9 seconds becomes 1000.
std::uint32_t facadeNow()
{
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(platform::NSDate::date().timeIntervalSince1970()));
}

// Gates of the tracking operations: the enable flag, then the master switch.
bool stantoGatesOpen()
{
    // The && stops at the enable flag, so the configuration is not consulted while the flag is
    // off.
    return STANTOHelper::getInstance()->checkSTANTOEnable() && STANTOConfig::getInstance()->statEnable();
}

// An absent string and an empty one both count as no text.
bool stantoHasText(const std::optional<std::string>& text) { return text && !text->empty(); }

std::uint32_t stantoDuration(std::uint32_t begin)
{
    // begin is widened to 64 bits before the subtraction, so a start later than now gives a
    // negative gap that becomes 1 instead of wrapping to a huge unsigned value.
    const std::int64_t elapsed = static_cast<std::int64_t>(platform::NSDate::date().timeIntervalSince1970()) - begin;
    return elapsed <= 0 ? 1u : static_cast<std::uint32_t>(elapsed);
}

// Fills the sid, key and real-time flag that each event built here carries; callers set the
// kind-specific fields afterwards.
template <class Event>
std::shared_ptr<Event> stantoMakeEvent(std::uint32_t sid, const std::optional<std::string>& appkey, bool isRealTime)
{
    auto event = std::make_shared<Event>();
    event->sid = sid;
    event->appkey = appkey;
    event->isRealTime = isRealTime;
    return event;
}

} // namespace

std::shared_ptr<STANTO> STANTO::getInstance()
{
    // The first check takes only the short reading lock, so calls after start never touch the
    // making lock.
    if (auto existing = existingInstance())
        return existing;
    const auto slot = stantoInstanceSlot();
    std::lock_guard making(slot->making);
    // Checked again under the making lock, since another thread may have finished making the
    // instance while this one waited; this way two racing threads do not both make one.
    if (auto existing = existingInstance())
        return existing;
    std::shared_ptr<STANTO> made(new STANTO());
    // init runs while the object is already owned by a shared_ptr, which weak_from_this inside
    // init needs, and before the object is published.
    made->init();
    // Published only after init, so existingInstance keeps returning null until setup is done.
    std::lock_guard reading(slot->reading);
    slot->instance = made;
    return made;
}

// Never makes an instance; before start it returns null, and callers then skip the page state.
std::shared_ptr<STANTO> STANTO::existingInstance()
{
    const auto slot = stantoInstanceSlot();
    std::lock_guard reading(slot->reading);
    return slot->instance;
}

// Drops the observer registrations for this object; nothing is removed when no default center
// comes back.
STANTO::~STANTO()
{
    if (const auto center = platform::NSNotificationCenter::defaultCenter())
        center->removeObserver(this);
}

void STANTO::init()
{
    taskQueue_ = platform::DispatchQueue::create("ZodoruzAnalysis");
    STANTOHelper::getInstance()->setSTANTOEnableFlag(true);
    const auto store = STANTOStore::getInstance();
    STANTODataConfigHolder::initSingleton([] {});
    STANTOHelper::getInstance()->getUser();
    store->launch();
    // Under the app-launch strategy, cached events are sent at once, with a count of -1 handed to
    // the store.
    if (STANTOConfig::getInstance()->reportStrategy() == STANTO_STRATEGY_APP_LAUNCH)
        store->sendCachedEvents(-1);
    const auto center = platform::NSNotificationCenter::defaultCenter();
    // Each entry pairs a lifecycle notification name with the member function that handles it.
    const std::pair<const char*, void (STANTO::*)()> observers[] = {
        { platform::UIApplicationWillResignActiveNotification, &STANTO::onWillApplicationResignActive },
        { platform::UIApplicationDidEnterBackgroundNotification, &STANTO::onWillApplicationEnterBackground },
        { platform::UIApplicationDidBecomeActiveNotification, &STANTO::onDidApplicationBecomeActive },
        { platform::UIApplicationWillEnterForegroundNotification, &STANTO::onWillApplicationEnterForeground },
        { platform::UIApplicationWillTerminateNotification, &STANTO::onWillApplicationWillTerminate },
    };
    // Both the observer and the callback hold the instance only weakly, so registration does not
    // keep it alive, and the destructor removes the registrations.
    for (const auto& [name, handler] : observers)
        center->addObserver(weak_from_this(),
            platform::bindWeak(weak_from_this(),
                [handler](STANTO& self, const platform::NSNotification&) { (self.*handler)(); }),
            std::string(name));
    // Read and left: the module installs no exception handler.
    (void)STANTOConfig::getInstance()->autoExceptionCaught();
}

// Copied out under pagesMutex_, so the caller's value is unaffected by later sets from other
// threads.
STANTO::Text STANTO::STANTOCurrentPage() const
{
    std::lock_guard lock(pagesMutex_);
    return currentPage_;
}

void STANTO::setSTANTOCurrentPage(Text page)
{
    std::lock_guard lock(pagesMutex_);
    currentPage_ = std::move(page);
}

STANTO::Text STANTO::lastPage() const
{
    std::lock_guard lock(pagesMutex_);
    return lastPage_;
}

void STANTO::setLastPage(Text page)
{
    std::lock_guard lock(pagesMutex_);
    lastPage_ = std::move(page);
}

// Records the key, makes the instance (running init on the first start only) and opens a session.
// Nothing happens while the master switch is off or the key is absent or empty.
void STANTO::startWithAppkey(const Text& appkey)
{
    const auto config = STANTOConfig::getInstance();
    if (!config->statEnable())
        return;
    if (!stantoHasText(appkey)) {
        stantoDebugLog("[ERROR]Failed to start STANTO sdk with nil/empty appkey.");
        return;
    }
    // The key is appended to the configuration each time this point is reached, including on
    // repeated starts.
    config->appendAppkey(*appkey);
    stantoDebugLog("STANTO instance started");
    getInstance();
    // What waited for the start (an error about a stored configuration that did not decode, and
    // the session it began) goes now, ahead of anything later, rather than with some later event.
    stantoFlushPendingEvents();
    // Touched with no key, after the pending events have gone.
    stantoTouchSession(true, std::nullopt, false);
}

bool STANTO::startWithAppkeyCheckedSdkVersion(const Text& appkey, const Text& checkedSdkVersion)
{
    // Refuses when the expected version is newer than this SDK; an absent expectation compares as
    // the empty string.
    if (STANTOVersion::compare(checkedSdkVersion.value_or(""), STANTOVersion::kSdkVersion) > 0) {
        stantoDebugLog("[ERROR]Current SDK's version %@ is lower than expected %@, use latest STANTO SDK instead.",
            std::string(STANTOVersion::kSdkVersion), checkedSdkVersion.value_or(""));
        // The master switch stays off after a refusal, so later starts, and tracking calls that
        // check the switch, do nothing until it is set again.
        STANTOConfig::getInstance()->setStatEnable(false);
        return false;
    }
    startWithAppkey(appkey);
    return true;
}

void STANTO::trackPageViewBegin(const Text& page, const Key& appkey)
{
    if (!stantoGatesOpen())
        return;
    if (!stantoHasText(page)) {
        stantoDebugLog("[ERROR]Failed to trace nil/empty page.");
        return;
    }
    // Before start there is no instance, so the page is not made current, yet the timed begin
    // below still runs.
    if (const auto instance = existingInstance())
        instance->setSTANTOCurrentPage(page);
    trackDirectPageViewBegin(page, appkey);
}

void STANTO::trackPageViewEnd(const Text& page, const Key& appkey, bool isRealTime)
{
    if (!stantoGatesOpen())
        return;
    if (!stantoHasText(page)) {
        stantoDebugLog("[ERROR]Failed to trace nil/empty page.");
        return;
    }
    trackDirectPageViewEnd(page, appkey, isRealTime);
    // Cleared even when the end found no begin for the page.
    if (const auto instance = existingInstance())
        instance->setSTANTOCurrentPage(std::nullopt);
}

// Checks only the master switch; the enable flag is left to trackPageViewBegin, and the lifecycle
// handlers call this directly.
void STANTO::trackDirectPageViewBegin(const Text& page, const Key& appkey)
{
    const auto config = STANTOConfig::getInstance();
    if (!config->statEnable())
        return;
    if (!stantoHasText(page)) {
        stantoDebugLog("[ERROR]Failed to trace nil/empty page.");
        return;
    }
    stantoDebugLog("Trace begin page:%@", *page);
    stantoReportKWOnce(false, appkey, false);
    const auto tables = stantoTimingTables();
    bool recorded = false;
    {
        std::lock_guard lock(tables->pagesMutex);
        // A page already being timed keeps its first start time; the duplicate begin is logged and
        // ignored.
        if (tables->pages.contains(*page)) {
            stantoDebugLog("[ERROR]Duplicate entry page %@", *page);
        } else if (tables->pages.size() < config->maxParallelTimingEvents()) {
            stantoDebugLog("set timedPageDis success,%@", *page);
            tables->pages[*page] = facadeNow();
            recorded = true;
        } else {
            stantoDebugLog("[ERROR]Too many parallel page events in memory.");
        }
    }
    // The session is touched only when a start was stored, and only after the table lock is
    // released.
    if (recorded)
        stantoTouchSession(true, appkey, false);
}

void STANTO::trackDirectPageViewEnd(const Text& page, const Key& appkey, bool isRealTime)
{
    if (!STANTOConfig::getInstance()->statEnable())
        return;
    if (!stantoHasText(page)) {
        stantoDebugLog("[ERROR]Failed to trace nil/empty page.");
        return;
    }
    const auto tables = stantoTimingTables();
    std::shared_ptr<STANTOPageView> event;
    {
        std::lock_guard lock(tables->pagesMutex);
        // An end with no stored begin, such as a second end for the same page, is logged and
        // returns before any event is made.
        const auto found = tables->pages.find(*page);
        if (found == tables->pages.end()) {
            stantoDebugLog("[ERROR]NULL entry for page:%@", *page);
            return;
        }
        const auto instance = existingInstance();
        // The sid comes from a touch made while the table lock is still held.
        event = stantoMakeEvent<STANTOPageView>(stantoTouchSession(false, appkey, false), appkey, isRealTime);
        event->page = *page;
        // refer is the page ended before this one, or empty when the module has not started.
        event->refer = instance ? instance->lastPage() : std::nullopt;
        // Measured from the stored start: begun at 100 and ended at 160 gives 60.
        event->duration = stantoDuration(found->second);
        tables->pages.erase(found);
        // Remembered so that the next page to end names this one as its refer.
        if (instance)
            instance->setLastPage(page);
    }
    // Submitted after the lock is released.
    stantoSubmitEvent(std::move(event));
}

void STANTO::trackException(const std::optional<STANTOException>& exception, const Key& appkey, bool isRealTime)
{
    if (!stantoGatesOpen())
        return;
    if (!exception) {
        stantoDebugLog("[ERROR]Failed to trace nil exception.");
        return;
    }
    // Lists the call stack in parentheses, one indented symbol per line with commas between.
    // Symbols a and b give "(\n    a,\n    b\n)", and an empty stack gives "(\n)".
    std::string symbols = "(\n";
    for (size_t i = 0; i < exception->callStackSymbols.size(); ++i)
        symbols
            += "    " + exception->callStackSymbols[i] + (i + 1 < exception->callStackSymbols.size() ? ",\n" : "\n");
    symbols += ")";
    // The sid comes from stantoNewSession, cast to 32 bits, rather than from a session touch as in
    // the other events.
    auto event = stantoMakeEvent<STANTOErrorEvent>(static_cast<std::uint32_t>(stantoNewSession()), appkey, isRealTime);
    // An exception describes itself by its reason.
    event->error = exception->reason + "\n" + symbols;
    // attr is 1 here and 0 in trackError, which is what tells an exception apart from a plain
    // error in the event.
    event->attr = 1;
    stantoSubmitEvent(std::move(event));
}

void STANTO::trackError(const Text& error, const Key& appkey, bool isRealTime)
{
    if (!stantoGatesOpen())
        return;
    // Absent and empty error texts are both refused.
    if (!stantoHasText(error)) {
        stantoDebugLog("[ERROR]Failed to trace nil/empty error.");
        return;
    }
    auto event = stantoMakeEvent<STANTOErrorEvent>(stantoTouchSession(false, appkey, false), appkey, isRealTime);
    event->error = *error;
    event->attr = 0;
    stantoSubmitEvent(std::move(event));
}

// Shared tail of the two untimed custom-event calls. It checks no gates and dereferences eventID,
// so callers must already have checked that the ID is present.
void STANTO::keyedEvent(const Text& eventID, const std::optional<nlohmann::json>& args,
    const std::optional<nlohmann::json>& kvs, const Key& appkey, bool isRealTime)
{
    // Unlike the timed begins, the keyword report here is made with no key.
    stantoReportKWOnce(false, std::nullopt, false);
    auto event = stantoMakeEvent<STANTOCustomEvent>(stantoTouchSession(false, appkey, false), appkey, isRealTime);
    event->eventID = *eventID;
    event->args = args;
    event->kvs = kvs;
    stantoSubmitEvent(std::move(event));
}

void STANTO::trackCustomEvent(const Text& eventID, const std::optional<nlohmann::json>& args, const Key& appkey,
    bool isRealTime)
{
    if (!stantoGatesOpen())
        return;
    // Only an absent ID is refused; an empty ID goes through here, whereas the key-value form
    // refuses it.
    if (!eventID) {
        stantoDebugLog("[ERROR]Failed to trace nil event_id.");
        return;
    }
    keyedEvent(eventID, args, std::nullopt, appkey, isRealTime);
}

void STANTO::trackCustomKeyValueEvent(const Text& eventID, const std::optional<nlohmann::json>& props,
    const Key& appkey, bool isRealTime)
{
    if (!stantoGatesOpen())
        return;
    if (!stantoHasText(eventID)) {
        stantoDebugLog("[ERROR]Failed to trace nil/empty event_id.");
        return;
    }
    keyedEvent(eventID, std::nullopt, props, appkey, isRealTime);
}

// Stores the start second under the given key, making the events table on the first begin.
void STANTO::timedBegin(const std::string& key, const std::string& eventID)
{
    const auto tables = stantoTimingTables();
    std::lock_guard lock(tables->eventsMutex);
    if (!tables->events)
        tables->events.emplace();
    // A duplicate key keeps its first start, and a full table refuses the new key; both cases are
    // only logged.
    if (tables->events->contains(key))
        stantoDebugLog("[ERROR]Duplicate key %@ for event_id:%@", key, eventID);
    else if (tables->events->size() < STANTOConfig::getInstance()->maxParallelTimingEvents())
        (*tables->events)[key] = facadeNow();
    else
        stantoDebugLog("[ERROR]Too many parallel events in memory.");
}

void STANTO::timedEnd(const std::string& key, const std::string& eventID, const std::optional<nlohmann::json>& args,
    const std::optional<nlohmann::json>& kvs, const Key& appkey, bool isRealTime)
{
    const auto tables = stantoTimingTables();
    std::shared_ptr<STANTOCustomEvent> event;
    {
        std::lock_guard lock(tables->eventsMutex);
        // No table means no begin has run yet, so there is nothing to end and nothing is logged.
        if (!tables->events)
            return;
        const auto found = tables->events->find(key);
        if (found == tables->events->end()) {
            stantoDebugLog("[ERROR]NULL key %@ for event_id:%@", key, eventID);
            return;
        }
        event = stantoMakeEvent<STANTOCustomEvent>(stantoTouchSession(false, appkey, false), appkey, isRealTime);
        event->eventID = eventID;
        event->args = args;
        event->kvs = kvs;
        // Duration from the stored start, as for pages; the key is then erased, so a second end
        // finds nothing.
        event->duration = stantoDuration(found->second);
        tables->events->erase(found);
    }
    stantoSubmitEvent(std::move(event));
}

// Starts timing without touching the session; the sid is taken when the matching end builds the
// event.
void STANTO::trackCustomEventBegin(const Text& eventID, const std::optional<nlohmann::json>& args, const Key& appkey)
{
    if (!stantoGatesOpen())
        return;
    if (!stantoHasText(eventID)) {
        stantoDebugLog("[ERROR]Failed to trace nil/empty event_id.");
        return;
    }
    stantoReportKWOnce(false, appkey, false);
    // The end call rebuilds the key from its own ID and args, so it matches only if that yields
    // the same key as here.
    timedBegin(stantoTimedEventKey(*eventID, args), *eventID);
}

void STANTO::trackCustomEventEnd(const Text& eventID, const std::optional<nlohmann::json>& args, const Key& appkey,
    bool isRealTime)
{
    if (!stantoGatesOpen())
        return;
    if (!stantoHasText(eventID)) {
        stantoDebugLog("[ERROR]Failed to trace nil/empty event_id.");
        return;
    }
    timedEnd(stantoTimedEventKey(*eventID, args), *eventID, args, std::nullopt, appkey, isRealTime);
}

void STANTO::trackCustomKeyValueEventBegin(const Text& eventID, const std::optional<nlohmann::json>& props,
    const Key& appkey)
{
    if (!stantoGatesOpen())
        return;
    if (!stantoHasText(eventID)) {
        stantoDebugLog("[ERROR]Failed to trace nil/empty event_id.");
        return;
    }
    stantoReportKWOnce(false, appkey, false);
    timedBegin(stantoTimedKVEventKey(*eventID, props), *eventID);
}

void STANTO::trackCustomKeyValueEventEnd(const Text& eventID, const std::optional<nlohmann::json>& props,
    const Key& appkey, bool isRealTime)
{
    if (!stantoGatesOpen())
        return;
    if (!stantoHasText(eventID)) {
        stantoDebugLog("[ERROR]Failed to trace nil/empty event_id.");
        return;
    }
    timedEnd(stantoTimedKVEventKey(*eventID, props), *eventID, std::nullopt, props, appkey, isRealTime);
}

// Checks the enable flag and then the master switch, stores the keyword, then reports it.
void STANTO::reportKW(const Text& kw, const Key& appkey, bool isRealTime)
{
    if (!STANTOHelper::getInstance()->checkSTANTOEnable())
        return;
    const auto config = STANTOConfig::getInstance();
    if (!config->statEnable())
        return;
    config->setKw(kw);
    stantoTouchSession(false, appkey, false);
    // Passes true first, where the other callers in this file pass false, and forwards the
    // real-time choice.
    stantoReportKWOnce(true, appkey, isRealTime);
}

void STANTO::reportAccount(const Text& account, std::uint32_t type, const Text& ext, const Key& appkey, bool isRealTime)
{
    if (!stantoGatesOpen())
        return;
    const auto config = STANTOConfig::getInstance();
    config->setAccount(account);
    // Narrowed to 8 bits: a type of 257 is stored as 1.
    config->setAccountType(static_cast<std::uint8_t>(type));
    config->setAccountExt(ext);
    stantoTouchSession(false, appkey, false);
    stantoReportAccountEvent(appkey, isRealTime);
}

void STANTO::reportAppMonitorStat(const std::shared_ptr<STANTOAppMonitorStat>& stat, const Key& appkey, bool isRealTime)
{
    if (!stantoGatesOpen())
        return;
    // A null stat and a stat with no interface name are both refused.
    if (!stat || !stat->interface) {
        stantoDebugLog("[ERROR]Invalid arguments for reportAppMonitorStat:NULL stat object or null interface name "
                       "in stat object.");
        return;
    }
    auto event = stantoMakeEvent<STANTOMonitorStatEvent>(stantoTouchSession(false, appkey, false), appkey, isRealTime);
    event->stat = stat;
    stantoSubmitEvent(std::move(event));
}

void STANTO::trackGameUser(const Text& uid, const Text& world, const Text& level, const Key& appkey, bool isRealTime)
{
    if (!stantoGatesOpen())
        return;
    // Only the uid is required; world and level may be absent and are stored as given.
    if (!uid) {
        stantoDebugLog("[ERROR]Invalid arguments for trackGameUser: null uid.");
        return;
    }
    auto event = stantoMakeEvent<STANTOGameUserEvent>(stantoTouchSession(false, appkey, false), appkey, isRealTime);
    event->uid = uid;
    event->world = world;
    event->level = level;
    stantoSubmitEvent(std::move(event));
}

// Starts a session that is not real-time.
void STANTO::startNewSession() { startNewSession(false); }

// Needs only the master switch; it does not check that the module has started.
void STANTO::startNewSession(bool isRealTime)
{
    if (STANTOConfig::getInstance()->statEnable())
        stantoTouchSession(true, std::nullopt, isRealTime);
}

void STANTO::stopSession()
{
    // Before start there is no session to end.
    if (!stantoIsStarted())
        return;
    // The next checking touch begins a new session: a last touch of 0 is always long ago.
    stantoForgetLastTouch();
}

// count is passed to the store unchanged, and only once the module has started with the master
// switch on.
void STANTO::commitCachedStats(std::int32_t count)
{
    if (STANTOConfig::getInstance()->statEnable() && stantoIsStarted())
        STANTOStore::getInstance()->sendCachedEvents(count);
}

// Goes straight to the store, with no gate or start check.
std::string STANTO::getSTANTOUDID() { return STANTOStore::getInstance()->getSTANTOOpenUDID(); }

void STANTO::onWillApplicationResignActive()
{
    if (!STANTOConfig::getInstance()->statEnable())
        return;
    stantoTouchSession(false, std::nullopt, false);
    // The open page is ended but stays current, so onDidApplicationBecomeActive begins timing it
    // again when the app returns.
    if (const auto page = STANTOCurrentPage()) {
        stantoDebugLog("nil != [[STANTO getInstance] currentPage] ,currentPage is %@", *page);
        trackDirectPageViewEnd(page, std::nullopt, false);
    }
}

void STANTO::onWillApplicationEnterBackground()
{
    if (STANTOConfig::getInstance()->statEnable())
        stantoTouchSession(false, std::nullopt, false);
}

void STANTO::onDidApplicationBecomeActive()
{
    if (!STANTOConfig::getInstance()->statEnable())
        return;
    stantoTouchSession(true, std::nullopt, false);
    // Resumes the page that was left open when the app resigned.
    if (const auto page = STANTOCurrentPage())
        trackDirectPageViewBegin(page, std::nullopt);
}

void STANTO::onWillApplicationEnterForeground()
{
    if (STANTOConfig::getInstance()->statEnable())
        stantoTouchSession(true, std::nullopt, false);
}

// Closes the store whatever the master switch says.
void STANTO::onWillApplicationWillTerminate()
{
    stantoDebugLog("STANTO shutdown.");
    STANTOStore::getInstance()->close();
}
