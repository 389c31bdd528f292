#pragma once

// A reader of the stored login: it takes one snapshot of the keychain's login items when it is
// made (KPLoginKeychainInfo) and answers from that snapshot whether a user and a ticket are
// stored and whether the ticket has expired or is due for refreshing. A snapshot does not follow
// later writes; the facade makes a new helper after every save that matters and at logout.
//
// Expiry: elapsed = now minus the creation time, in seconds with fraction; the ticket has expired
// when elapsed is strictly more than its lifetime, and is due when elapsed is strictly more than
// its refresh age. A ticket without a creation time counts as expired and due.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "login/KPLoginKeychainInfo.h"

class KPLoginTGTInfo;

class KPLoginKeychainHelper {
public:
    // Takes the snapshot (`getLoginInfo`).
    static std::shared_ptr<KPLoginKeychainHelper> create();

    KPLoginKeychainHelper(const KPLoginKeychainHelper&) = delete;
    KPLoginKeychainHelper& operator=(const KPLoginKeychainHelper&) = delete;

    // A new snapshot read from the keychain now.
    static std::shared_ptr<KPLoginKeychainInfo> getLoginInfo();
    bool existUser() const;
    bool existA2() const;
    bool a2Expired() const;
    bool a2NeedRefresh() const;
    // A new ticket record from the snapshot; empty without one.
    std::shared_ptr<KPLoginTGTInfo> getTGTInfo() const;
    static std::string guid();

    std::shared_ptr<KPLoginKeychainInfo> loginInfo() const;
    void setLoginInfo(std::shared_ptr<KPLoginKeychainInfo> loginInfo);

private:
    KPLoginKeychainHelper() = default;
    bool olderThan(int32_t seconds) const;

    mutable std::mutex mutex_;
    std::shared_ptr<KPLoginKeychainInfo> loginInfo_;
};
