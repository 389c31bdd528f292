#pragma once

// The per-user server-time record: the server's time at the user's last login and the query
// times of the last delivery-task list and notice list, each a text of milliseconds since 1970 as
// the service sent it. One dictionary per user lives in the user defaults under the user's escaped
// pin ("currentServerTime", "lastRequestTime", "messageRequestTiem"); records of other users are
// left as they are, so a user who logs in again finds their times back.
//
// The shared instance, one per application process, is bound at each login (`initCurrentPinTime`)
// to the pin of the user signed in then; logout leaves the binding alone. Before the first binding
// (in a relaunched application too) every getter answers "0" and writes are ignored, since there
// is no user to write for.
//
//   auto times = CurrentServerTimeManager::sharedCurrentServerTimeManager();
//   request.params["queryTime"] = times->getMessageLastRequestTime();
//
// Main thread, except that the stores may read `currentStoreTime` on their background queue (the
// user defaults may be read from any thread; the binding is read under a lock).

#include <memory>
#include <mutex>
#include <optional>
#include <string>

class CurrentServerTimeManager {
public:
    static std::shared_ptr<CurrentServerTimeManager> sharedCurrentServerTimeManager();

    CurrentServerTimeManager(const CurrentServerTimeManager&) = delete;
    CurrentServerTimeManager& operator=(const CurrentServerTimeManager&) = delete;

    // Binds the record to the current user's escaped pin (`CFunction::getUserPin`).
    void initCurrentPinTime();
    std::optional<std::string> userPin() const;

    // Each getter answers "0" when the user has no record or the record lacks the entry; setting
    // nothing deletes the entry.
    std::string getCurrentServerTime() const;
    void setCurrentServerTime(const std::optional<std::string>& time);
    void removeCurrentServerTime();
    std::string getDeliveryLastRequestTime() const;
    void setDeliveryLastRequestTime(const std::optional<std::string>& time);
    void removeDeliveryLastRequestTime();
    std::string getMessageLastRequestTime() const;
    void setMessageLastRequestTime(const std::optional<std::string>& time);
    void removeMessageLastRequestTime();
    void removeAllTime();

    // The present time as the local stores see it, in seconds since 1970: the server time of the
    // user's last login, which does not advance while the user stays logged in, or the device
    // clock when no server time is recorded (a text shorter than 2 characters, "0" included).
    // The stores' `getCurrentTime` operations answer this.
    double currentStoreTime() const;

private:
    CurrentServerTimeManager() = default;

    std::string entry(const char* key) const;
    // Sets the entries to the values (nothing deletes), then writes the record through at once.
    void writeEntries(std::initializer_list<std::pair<const char*, std::optional<std::string>>> entries);

    mutable std::mutex mutex_;
    std::optional<std::string> userPin_;
};
