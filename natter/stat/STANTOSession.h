#pragma once

// The statistics module's process-wide state and the steps every event goes through: the session
// rule (`stantoTouchSession`), the pre-start cache and per-session cap (`stantoSubmitEvent`,
// `stantoReportEvent`) and the report strategy on the "ZodoruzAnalysis" queue
// (`stantoApplyStrategy`, `stantoSendNow`).
//
// One lock guards the session values, the session's event count, the KW flag and the pending
// cache; it is re-entrant because starting a session submits its event. Session numbers come from
// a generator of the module's own, re-seeded with the current second at each draw.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class STANTOEvent;

// Strategies of `reportStrategy`.
enum STANTOReportStrategy : std::int32_t {
    STANTO_STRATEGY_INSTANT = 1,
    STANTO_STRATEGY_BATCH = 2,
    STANTO_STRATEGY_APP_LAUNCH = 3,
    STANTO_STRATEGY_ONLY_WIFI = 4,
    STANTO_STRATEGY_PERIOD = 5,
    STANTO_STRATEGY_DEVELOPER = 6,
    STANTO_STRATEGY_ONLY_WIFI_NO_CACHE = 7,
};

// The user-defaults second of the periodic strategy's last send.
inline constexpr char kSTANTODataSentTimestampKey[] = "STANTO_SDK_DATA_SENT_TS";
// Events the pre-start cache holds at most.
inline constexpr size_t kSTANTOMaxPendingEvents = 128;

std::uint32_t stantoTouchSession(bool checkTimeout, const std::optional<std::string>& appkey, bool isRealTime);
// Draws a session number and resets the session's count and midnight mark.
std::int32_t stantoNewSession();
void stantoReportKWOnce(bool force, const std::optional<std::string>& appkey, bool isRealTime);
void stantoReportAccountEvent(const std::optional<std::string>& appkey, bool isRealTime);
// Whether the module's instance exists; writes the warning when it does not.
bool stantoIsStarted();
std::string stantoTimedEventKey(const std::string& eventID, const std::optional<nlohmann::json>& args);
std::string stantoTimedKVEventKey(const std::string& eventID, const std::optional<nlohmann::json>& props);

void stantoSubmitEvent(std::shared_ptr<STANTOEvent> event);
void stantoReportEvent(std::shared_ptr<STANTOEvent> event);
void stantoApplyStrategy(std::shared_ptr<STANTOEvent> event);
void stantoSendNow(std::shared_ptr<STANTOEvent> event, std::int32_t batchCount);
// Hands the events that waited for the start on, ahead of anything later.
void stantoFlushPendingEvents();

// The current session's number (0 before the first), for tests and the facade.
std::int32_t stantoCurrentSessionId();
// The "%@" text of a JSON value as the platform writes it in a timing key.
std::string stantoDescribe(const nlohmann::json& value);

// Page views and timed events begun and not yet ended, with their begin seconds; each table has
// its own lock, held while a begin checks and records and while an end takes its entry.
struct STANTOTimingTables {
    std::mutex pagesMutex;
    std::map<std::string, std::uint32_t> pages;
    std::mutex eventsMutex;
    // Made by the first timed begin.
    std::optional<std::map<std::string, std::uint32_t>> events;
};
std::shared_ptr<STANTOTimingTables> stantoTimingTables();

// Sets the last touch to 0, so the next checking touch begins a new session.
void stantoForgetLastTouch();
