#pragma once

// The per-user server-time record: bound at each login to the escaped pin of the user signed in,
// under which the user's server time and last query times are kept in the user defaults.
//
// FIXME: the recorded times and the store time derived from them are not here yet; the record
// binds to the user, which is what the login step relies on.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

class CurrentServerTimeManager {
public:
    // +[CurrentServerTimeManager sharedCurrentServerTimeManager]
    static std::shared_ptr<CurrentServerTimeManager> sharedCurrentServerTimeManager();

    CurrentServerTimeManager(const CurrentServerTimeManager&) = delete;
    CurrentServerTimeManager& operator=(const CurrentServerTimeManager&) = delete;

    // -[CurrentServerTimeManager initCurrentPinTime]: binds the record to the user-defaults "pin".
    void initCurrentPinTime();
    const std::optional<std::string>& userPin() const { return userPin_; }

private:
    CurrentServerTimeManager() = default;

    std::optional<std::string> userPin_;
};
