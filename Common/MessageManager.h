#pragma once

// The message store: started at each login, it polls the notice lists while the user stays
// logged in and hands the number of unread messages to the application delegate, which shows it
// as the messages tab's badge; stopped at logout.
//
// FIXME: the table "MsgTable", its purge and the notice requests are not here yet; the store
// keeps the delegate it reports to and whether it is polling, which is what the login and logout
// steps rely on.
//
// One store per application process, made on first use. Main thread only.

#include <memory>

class AppDelegateInterface;

class MessageManager {
public:
    // +[MessageManager sharedMessageManager]
    static std::shared_ptr<MessageManager> sharedMessageManager();

    MessageManager(const MessageManager&) = delete;
    MessageManager& operator=(const MessageManager&) = delete;

    // -[MessageManager initMessageData]: takes the application delegate and starts polling.
    void initMessageData();
    // -[MessageManager stopMessageRequest]
    void stopMessageRequest();

    bool isPolling() const { return polling_; }
    // The delegate kept from the last start; it stays after a stop, until the next start.
    std::shared_ptr<AppDelegateInterface> appDelegate() const { return appDel_.lock(); }

private:
    MessageManager() = default;

    // The delegate owns the application's objects, not the other way round.
    std::weak_ptr<AppDelegateInterface> appDel_;
    bool polling_ = false;
};
