/*
 * Every getter hands back a copy. A scalar is one atomic load, and a text is the optional copied
 * under textMutex_, so a value already read never follows a later setter. Each call is atomic on
 * its own, but reading two settings one after the other can mix old and new values. Setters do no
 * range checks; applyModuleConfig in the holder filters its input before it calls them.
 */
#pragma once

// The statistics module's one settings object: compiled-in defaults that a caller may change and
// that the online configuration (`STANTODataConfigHolder`) adjusts. One per application process,
// made on first use. Scalar settings are atomic, since the report, store and upload queues read
// them while the caller's thread or a reply may change them; the texts sit behind a lock of their
// own so a reader never sees half a text.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/foundation/NSLog.h"

class STANTOConfig {
public:
    // Made once through the current process's shared slot, so every queue of the process gets the
    // same object.
    static std::shared_ptr<STANTOConfig> getInstance();

    // Public so that std::make_shared inside getInstance can build it; copying is deleted, so
    // every user shares that one object.
    STANTOConfig() = default;
    STANTOConfig(const STANTOConfig&) = delete;
    STANTOConfig& operator=(const STANTOConfig&) = delete;

    // The value of `key` among the application properties of the online configuration, or `def`.
    nlohmann::json getCustomProperty(const std::string& key, const nlohmann::json& def) const;

    // Each scalar getter and setter pair is a plain atomic load or store with no validation; for
    // example, setSessionTimeoutSecs(0) is stored as 0.
    bool debugEnable() const { return debugEnable_; }
    void setDebugEnable(bool value) { debugEnable_ = value; }
    bool statEnable() const { return statEnable_; }
    void setStatEnable(bool value) { statEnable_ = value; }
    std::uint32_t sessionTimeoutSecs() const { return sessionTimeoutSecs_; }
    void setSessionTimeoutSecs(std::uint32_t value) { sessionTimeoutSecs_ = value; }
    // Defaults to 3; the online "rs" setting can replace it only with a value of 1 or more.
    std::int32_t reportStrategy() const { return reportStrategy_; }
    void setReportStrategy(std::int32_t value) { reportStrategy_ = value; }
    std::uint32_t maxStoreEventCount() const { return maxStoreEventCount_; }
    void setMaxStoreEventCount(std::uint32_t value) { maxStoreEventCount_ = value; }
    std::uint32_t maxLoadEventCount() const { return maxLoadEventCount_; }
    void setMaxLoadEventCount(std::uint32_t value) { maxLoadEventCount_ = value; }
    std::uint32_t minBatchReportCount() const { return minBatchReportCount_; }
    void setMinBatchReportCount(std::uint32_t value) { minBatchReportCount_ = value; }
    std::uint32_t maxSendRetryCount() const { return maxSendRetryCount_; }
    void setMaxSendRetryCount(std::uint32_t value) { maxSendRetryCount_ = value; }
    std::uint32_t sendPeriodMinutes() const { return sendPeriodMinutes_; }
    void setSendPeriodMinutes(std::uint32_t value) { sendPeriodMinutes_ = value; }
    std::uint32_t maxParallelTimingEvents() const { return maxParallelTimingEvents_; }
    void setMaxParallelTimingEvents(std::uint32_t value) { maxParallelTimingEvents_ = value; }
    bool smartReporting() const { return smartReporting_; }
    void setSmartReporting(bool value) { smartReporting_ = value; }
    bool autoExceptionCaught() const { return autoExceptionCaught_; }
    void setAutoExceptionCaught(bool value) { autoExceptionCaught_ = value; }
    std::uint32_t maxReportEventLength() const { return maxReportEventLength_; }
    void setMaxReportEventLength(std::uint32_t value) { maxReportEventLength_ = value; }
    std::int32_t maxSessionStatReportCount() const { return maxSessionStatReportCount_; }
    void setMaxSessionStatReportCount(std::int32_t value) { maxSessionStatReportCount_ = value; }
    std::uint8_t accountType() const { return accountType_; }
    void setAccountType(std::uint8_t value) { accountType_ = value; }

    using Text = std::optional<std::string>;
    // The text getters return a copy of the optional: nullopt when the text was never set or was
    // cleared, otherwise the string as it was at the call.
    Text appkey() const { return text(appkey_); }
    void setAppkey(Text value) { setText(appkey_, std::move(value)); }
    Text channel() const { return text(channel_); }
    void setChannel(Text value) { setText(channel_, std::move(value)); }
    Text kw() const { return text(kw_); }
    void setKw(Text value) { setText(kw_, std::move(value)); }
    Text account() const { return text(account_); }
    void setAccount(Text value) { setText(account_, std::move(value)); }
    Text accountExt() const { return text(accountExt_); }
    void setAccountExt(Text value) { setText(accountExt_, std::move(value)); }
    Text customerUserID() const { return text(customerUserID_); }
    void setCustomerUserID(Text value) { setText(customerUserID_, std::move(value)); }
    Text customerAppVersion() const { return text(customerAppVersion_); }
    void setCustomerAppVersion(Text value) { setText(customerAppVersion_, std::move(value)); }
    Text ifa() const { return text(ifa_); }
    void setIfa(Text value) { setText(ifa_, std::move(value)); }
    Text pushDeviceToken() const { return text(pushDeviceToken_); }
    void setPushDeviceToken(Text value) { setText(pushDeviceToken_, std::move(value)); }
    Text statReportURL() const { return text(statReportURL_); }
    void setStatReportURL(Text value) { setText(statReportURL_, std::move(value)); }
    Text op() const { return text(op_); }
    void setOp(Text value) { setText(op_, std::move(value)); }
    Text cn() const { return text(cn_); }
    void setCn(Text value) { setText(cn_, std::move(value)); }
    Text sp() const { return text(sp_); }
    void setSp(Text value) { setText(sp_, std::move(value)); }

    // The start's key joined to the one already set with "|" (also when it is the same key).
    void appendAppkey(const std::string& key);

private:
    // Copies under the lock, so the caller works on its own value after the lock is released.
    Text text(const Text& field) const
    {
        std::lock_guard lock(textMutex_);
        return field;
    }
    // Moves the new value in under the same lock, so a concurrent text() sees either the old text
    // or the new one.
    void setText(Text& field, Text value)
    {
        std::lock_guard lock(textMutex_);
        field = std::move(value);
    }

    // Compiled-in defaults. These hold until a caller or applyModuleConfig changes them; nothing
    // here reloads them.
    std::atomic<bool> debugEnable_ { false };
    // On by default; a type 1 configuration with "__HIBERNATE__" can switch it off, and nothing in
    // the holder switches it back on.
    std::atomic<bool> statEnable_ { true };
    std::atomic<std::uint32_t> sessionTimeoutSecs_ { 30 };
    std::atomic<std::uint32_t> maxLoadEventCount_ { 30 };
    std::atomic<std::uint32_t> maxSendRetryCount_ { 10 };
    std::atomic<std::uint32_t> minBatchReportCount_ { 30 };
    std::atomic<std::uint32_t> maxStoreEventCount_ { 1024 };
    std::atomic<std::uint32_t> sendPeriodMinutes_ { 1440 };
    std::atomic<std::int32_t> reportStrategy_ { 3 };
    std::atomic<std::uint32_t> maxParallelTimingEvents_ { 1024 };
    std::atomic<bool> smartReporting_ { true };
    std::atomic<bool> autoExceptionCaught_ { true };
    // The only signed count besides reportStrategy_; it defaults to -1.
    std::atomic<std::int32_t> maxSessionStatReportCount_ { -1 };
    std::atomic<std::uint32_t> maxReportEventLength_ { 4096 };
    std::atomic<std::uint8_t> accountType_ { 0 };

    // Mutable so that the const text getters can lock it. It guards only the text fields; the
    // atomics above never take it.
    mutable std::mutex textMutex_;
    Text appkey_;
    // The only text with a default, so channel() has a value until a caller sets it to nullopt.
    Text channel_ { "appstore" };
    Text kw_;
    Text account_;
    Text accountExt_;
    Text customerUserID_;
    Text customerAppVersion_;
    Text ifa_;
    Text pushDeviceToken_;
    Text statReportURL_;
    Text op_;
    Text cn_;
    Text sp_;
};

// A debug line of the module: written only while `debugEnable` is on.
template <class... Args>
void stantoDebugLog(std::string_view format, const Args&... args)
{
    // Calls getInstance on every debug line, so the first log call can itself create the settings
    // object. The arguments are evaluated by the caller even when nothing is written.
    if (STANTOConfig::getInstance()->debugEnable())
        platform::NSLog(format, args...);
}
