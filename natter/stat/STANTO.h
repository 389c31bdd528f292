#pragma once

// The statistics module's front: class operations that make its events (page views, custom and
// key-value events with and without timing, errors and exceptions, account, KW number, interface
// monitoring, game user), the session operations, and the module's one instance per application
// process with its serial queue "ZodoruzAnalysis" and its observers of the application's life
// cycle. The instance exists from the first start until the process ends; until then events wait
// in the pre-start cache, and the operations gated on the enable flag are refused.
//
// Every operation may be called on any thread and returns at once; none reports a result. Each
// long form takes the event's key and real-time flag, its short form neither.
//
//   STANTO::startWithAppkey(std::string("INTOPnt5f3a9c0e1b7d2468"));
//   STANTO::trackCustomKeyValueEvent("buy", nlohmann::json { { "k", "v" } });

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "natter/stat/STANTOAppMonitorStat.h"

namespace platform {
class DispatchQueue;
} // namespace platform

// What the exception operation reports: the exception's description and its call-stack symbols.
struct STANTOException {
    std::string name;
    std::string reason;
    std::vector<std::string> callStackSymbols;
};

class STANTO : public std::enable_shared_from_this<STANTO> {
public:
    using Key = std::optional<std::string>;
    using Text = std::optional<std::string>;

    // The instance, made by the first call (the module's first start makes it).
    static std::shared_ptr<STANTO> getInstance();
    // The instance when it exists; nothing otherwise (no warning, nothing made).
    static std::shared_ptr<STANTO> existingInstance();

    ~STANTO();
    STANTO(const STANTO&) = delete;
    STANTO& operator=(const STANTO&) = delete;

    const std::shared_ptr<platform::DispatchQueue>& getTaskQueue() const { return taskQueue_; }
    Text STANTOCurrentPage() const;
    void setSTANTOCurrentPage(Text page);
    Text lastPage() const;
    void setLastPage(Text page);

    static void startWithAppkey(const Text& appkey);
    static bool startWithAppkeyCheckedSdkVersion(const Text& appkey, const Text& checkedSdkVersion);

    static void trackPageViewBegin(const Text& page, const Key& appkey);
    static void trackPageViewBegin(const Text& page) { trackPageViewBegin(page, std::nullopt); }
    static void trackPageViewEnd(const Text& page, const Key& appkey, bool isRealTime);
    static void trackPageViewEnd(const Text& page) { trackPageViewEnd(page, std::nullopt, false); }
    static void trackDirectPageViewBegin(const Text& page, const Key& appkey);
    static void trackDirectPageViewEnd(const Text& page, const Key& appkey, bool isRealTime);
    static void trackException(const std::optional<STANTOException>& exception, const Key& appkey, bool isRealTime);
    static void trackException(const std::optional<STANTOException>& exception)
    {
        trackException(exception, std::nullopt, false);
    }
    static void trackError(const Text& error, const Key& appkey, bool isRealTime);
    static void trackError(const Text& error) { trackError(error, std::nullopt, false); }
    static void trackCustomEvent(const Text& eventID, const std::optional<nlohmann::json>& args, const Key& appkey,
        bool isRealTime);
    static void trackCustomEvent(const Text& eventID, const std::optional<nlohmann::json>& args)
    {
        trackCustomEvent(eventID, args, std::nullopt, false);
    }
    static void trackCustomEventBegin(const Text& eventID, const std::optional<nlohmann::json>& args,
        const Key& appkey);
    static void trackCustomEventBegin(const Text& eventID, const std::optional<nlohmann::json>& args)
    {
        trackCustomEventBegin(eventID, args, std::nullopt);
    }
    static void trackCustomEventEnd(const Text& eventID, const std::optional<nlohmann::json>& args, const Key& appkey,
        bool isRealTime);
    static void trackCustomEventEnd(const Text& eventID, const std::optional<nlohmann::json>& args)
    {
        trackCustomEventEnd(eventID, args, std::nullopt, false);
    }
    static void trackCustomKeyValueEvent(const Text& eventID, const std::optional<nlohmann::json>& props,
        const Key& appkey, bool isRealTime);
    static void trackCustomKeyValueEvent(const Text& eventID, const std::optional<nlohmann::json>& props)
    {
        trackCustomKeyValueEvent(eventID, props, std::nullopt, false);
    }
    static void trackCustomKeyValueEventBegin(const Text& eventID, const std::optional<nlohmann::json>& props,
        const Key& appkey);
    static void trackCustomKeyValueEventBegin(const Text& eventID, const std::optional<nlohmann::json>& props)
    {
        trackCustomKeyValueEventBegin(eventID, props, std::nullopt);
    }
    static void trackCustomKeyValueEventEnd(const Text& eventID, const std::optional<nlohmann::json>& props,
        const Key& appkey, bool isRealTime);
    static void trackCustomKeyValueEventEnd(const Text& eventID, const std::optional<nlohmann::json>& props)
    {
        trackCustomKeyValueEventEnd(eventID, props, std::nullopt, false);
    }
    static void reportKW(const Text& kw, const Key& appkey, bool isRealTime);
    static void reportKW(const Text& kw) { reportKW(kw, std::nullopt, false); }
    static void reportAccount(const Text& account, std::uint32_t type, const Text& ext, const Key& appkey,
        bool isRealTime);
    static void reportAccount(const Text& account, std::uint32_t type, const Text& ext)
    {
        reportAccount(account, type, ext, std::nullopt, false);
    }
    static void reportAppMonitorStat(const std::shared_ptr<STANTOAppMonitorStat>& stat, const Key& appkey,
        bool isRealTime);
    static void reportAppMonitorStat(const std::shared_ptr<STANTOAppMonitorStat>& stat)
    {
        reportAppMonitorStat(stat, std::nullopt, false);
    }
    static void trackGameUser(const Text& uid, const Text& world, const Text& level, const Key& appkey,
        bool isRealTime);
    static void trackGameUser(const Text& uid, const Text& world, const Text& level)
    {
        trackGameUser(uid, world, level, std::nullopt, false);
    }

    static void startNewSession();
    static void startNewSession(bool isRealTime);
    static void stopSession();
    static void commitCachedStats(std::int32_t count);
    static std::string getSTANTOUDID();

    // The life-cycle observers.
    void onWillApplicationResignActive();
    void onWillApplicationEnterBackground();
    void onDidApplicationBecomeActive();
    void onWillApplicationEnterForeground();
    void onWillApplicationWillTerminate();

private:
    STANTO() = default;
    void init();
    static void timedBegin(const std::string& key, const std::string& eventID);
    static void timedEnd(const std::string& key, const std::string& eventID, const std::optional<nlohmann::json>& args,
        const std::optional<nlohmann::json>& kvs, const Key& appkey, bool isRealTime);
    static void keyedEvent(const Text& eventID, const std::optional<nlohmann::json>& args,
        const std::optional<nlohmann::json>& kvs, const Key& appkey, bool isRealTime);

    std::shared_ptr<platform::DispatchQueue> taskQueue_;
    mutable std::mutex pagesMutex_;
    Text currentPage_;
    Text lastPage_;
};
