#pragma once

// One snapshot of the login stored in the keychain (KPLoginSSKeychainHelper): what a
// KPLoginKeychainHelper read when it was made. It does not follow later writes.

#include <cstdint>
#include <optional>
#include <string>

#include "login/codec/Forward.h"
#include "platform/foundation/NSDate.h"

class KPLoginKeychainInfo {
public:
    bool operator==(const KPLoginKeychainInfo&) const = default;

    const std::optional<std::string>& account() const { return account_; }
    void setAccount(std::optional<std::string> account) { account_ = std::move(account); }
    const std::optional<std::string>& password() const { return password_; }
    void setPassword(std::optional<std::string> password) { password_ = std::move(password); }
    const std::optional<std::string>& pin() const { return pin_; }
    void setPin(std::optional<std::string> pin) { pin_ = std::move(pin); }
    const std::optional<KPLoginBytes>& a2() const { return a2_; }
    void setA2(std::optional<KPLoginBytes> a2) { a2_ = std::move(a2); }
    const std::optional<platform::NSDate>& a2CreateTime() const { return a2CreateTime_; }
    void setA2CreateTime(std::optional<platform::NSDate> a2CreateTime) { a2CreateTime_ = a2CreateTime; }
    int32_t a2ExpiredInterval() const { return a2ExpiredInterval_; }
    void setA2ExpiredInterval(int32_t a2ExpiredInterval) { a2ExpiredInterval_ = a2ExpiredInterval; }
    int32_t a2RefreshInterval() const { return a2RefreshInterval_; }
    void setA2RefreshInterval(int32_t a2RefreshInterval) { a2RefreshInterval_ = a2RefreshInterval; }

private:
    std::optional<std::string> account_;
    std::optional<std::string> password_;
    std::optional<std::string> pin_;
    std::optional<KPLoginBytes> a2_;
    std::optional<platform::NSDate> a2CreateTime_;
    int32_t a2ExpiredInterval_ = 0;
    int32_t a2RefreshInterval_ = 0;
};
