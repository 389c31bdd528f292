#pragma once

// The message store: the notices the service sends a promoter, in the local table "MsgTable"
// tagged with the owning account, and the notice polling while the user is logged in. Started at
// each login (`initMessageData`), it polls the announcements (list 1) and the system messages
// (list 2) at once and then every 1,800 s, and after each successful reply hands the number of
// unread messages to the application delegate, which shows it on the messages tab.
//
// A poll asks both lists from one query time and moves that time on only when both replies were
// read, so a list whose reply failed is asked again from the earlier time (rows are stored by
// identifier, so nothing doubles). A poll remembers the login it was sent for: a reply that
// arrives after a later login is dropped whole; one that arrives after a logout with no new login
// is stored for its own user and leaves the badge alone.
//
// One instance per application process; main thread only, except the purge at opening and the
// storing of each poll reply (decoded and written in one transaction; the badge follows the
// commit), which run on the object-relational layer's background queue, and `updateMsgModel`, which the message lists'
// read-marking pass calls from a global queue: the account and the table it writes through are
// guarded against a login on the main thread, and a row read for one account is never written
// under another (a pass that outlives a change of user leaves the new user's rows alone). The
// poll timer holds the store until the polling stops or the process ends.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Common/models/MsgModel.h"
#include "Common/stores/LocalTable.h"

class AppDelegateInterface;
class MessagePoll;

namespace platform {
class AFHTTPSessionManager;
class NSTimer;
} // namespace platform

class MessageManager : public std::enable_shared_from_this<MessageManager> {
public:
    // +[MessageManager sharedMessageManager]
    static std::shared_ptr<MessageManager> sharedMessageManager();

    ~MessageManager();
    MessageManager(const MessageManager&) = delete;
    MessageManager& operator=(const MessageManager&) = delete;

    // Takes the application delegate and the signed-in account, opens the table and purges old
    // rows, then polls at once and every 1,800 s.
    void initMessageData();
    void initDB();
    void startMessageRequest();
    // Both lists, from one query time.
    void requestMessageData();
    // One list (1 announcements, 2 system messages) on its own.
    void requestMessageWithType(long type);
    void stopMessageRequest();

    // A notice from the service: the account and the store time, then the age-guarded write.
    void insertMsgModel(const std::shared_ptr<MsgModel>& row);
    // A row the screens write back (read-marking): stored whatever its age, unless it was read for
    // another account than the current one. Any thread.
    void updateMsgModel(const std::shared_ptr<MsgModel>& row);
    // The age-guarded write.
    void updateDBMsgModel(const std::shared_ptr<MsgModel>& row);
    void deleteMsgModel(const std::shared_ptr<MsgModel>& row);

    // One list of the current account: pinned first, then newest first, at most 1000 rows.
    std::vector<std::shared_ptr<MsgModel>> getAllMessageModelWithType(long type);
    int getUnreadMessageNumber();
    int getAnnouncementUnreadMessageNumber();
    int getSystemUnreadMessageNumber();

    // YES when the row's publish time lies more than `overdueTime` seconds before the store time
    // (a publish time that does not read counts as 1970).
    bool isOverdueWithModel(const MsgModel& row, double overdueTime) const;
    static double dateFromString(const std::optional<std::string>& text);
    double getCurrentTime() const;

    bool isPolling() const { return requestTimer_ != nullptr; }
    // Notice requests of the polls sent whose reply or failure has not yet been handled (a reply is
    // handled once its rows are committed and the badge shown).
    int pollRequestsInFlight() const { return pollRequestsInFlight_; }
    // Replies received whose rows are being stored (not yet committed and shown on the badge).
    int pollRepliesStoring() const { return pollRepliesStoring_; }
    bool isOpen() const { return table_.isOpen(); }
    // The delegate kept from the last start; it stays after a stop, until the next start.
    std::shared_ptr<AppDelegateInterface> appDelegate() const { return appDel_.lock(); }

private:
    friend class MessagePoll;

    MessageManager();

    static constexpr double kPollInterval = 1800;
    static constexpr double kAgeLimit = 2592000; // 30 days
    static constexpr int kListLimit = 1000;

    // What storing one reply found: the query time it carried, or why it was refused.
    struct StoredNotices {
        std::optional<long long> queryTime;
        std::string refusal;
    };

    void sendPoll(const std::vector<long>& types);
    // A reply of a poll: its rows stored in one transaction off the main thread, then `pollStored`.
    void pollAnswered(const std::shared_ptr<MessagePoll>& poll, long type, std::optional<std::string> body);
    // Runs on the layer's background queue inside the reply's transaction; false rolls it back.
    static bool storeReply(LocalTable<MsgModel>::Writer& writer, const std::optional<std::string>& body, long type,
        double now, const std::optional<std::string>& account, StoredNotices& outcome);
    // On the main thread once the rows are committed: query time moved on once both lists were
    // read, badge shown. Without a query time the reply was refused and nothing changed.
    void pollStored(MessagePoll& poll, long type, std::optional<long long> queryTime, const std::string& refusal);
    enum class AgeGuard { No, Yes };
    enum class AccountCheck { AnyAccount, SameAccount };
    void write(const std::shared_ptr<MsgModel>& row, AgeGuard ageGuard, AccountCheck accountCheck);

    // The delegate owns the application's objects, not the other way round.
    std::weak_ptr<AppDelegateInterface> appDel_;
    std::shared_ptr<platform::NSTimer> requestTimer_;
    // Guards the account and the opening of the table against writes from other threads; reads on
    // the main thread need no lock, since only the main thread changes them.
    std::mutex writeMutex_;
    std::optional<std::string> userAccount_;
    LocalTable<MsgModel> table_;
    std::shared_ptr<platform::AFHTTPSessionManager> session_;
    // Counts logins: a poll sent for an earlier one is stale.
    std::uint64_t login_ = 0;
    int pollRequestsInFlight_ = 0;
    int pollRepliesStoring_ = 0;
};
