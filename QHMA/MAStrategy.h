#pragma once

// The upload strategy of one table of the analytics store, and its send state: whether recording
// and uploading are allowed, and for each kind of mobile network the row count that starts a
// batch (also the batch size) and the age of the oldest row that does. Loaded from the last
// strategy answer kept in the user defaults, with defaults of 20 rows and 60 s, enabled, version
// "0.0".
//
// Read by the recording, store and upload queues at once: every value is atomic, the version text
// is behind the object's lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class MAStrategy {
public:
    static constexpr std::int32_t kDefaultLines = 20;
    static constexpr std::int32_t kDefaultInterval = 60;

    // Defaults throughout.
    static std::shared_ptr<MAStrategy> create();
    // From a kept answer (a JSON object whose values are texts; nothing or anything else gives
    // the defaults).
    static std::shared_ptr<MAStrategy> loadFromAnswer(const std::optional<nlohmann::json>& answer);

    MAStrategy(const MAStrategy&) = delete;
    MAStrategy& operator=(const MAStrategy&) = delete;

    // The integer value of a text entry of an answer; the fallback for an entry that is absent or
    // not a text (numbers included: the strategy host writes every value as a text).
    static std::int32_t entryValue(const std::optional<nlohmann::json>& answer, const std::string& key,
        std::int32_t fallback);

    // The minimum lines of the current network ("WIFI", "4G", "3G", "2G"); 20 for any other.
    std::int32_t getMinLinesByNetwork() const;
    std::int32_t minLinesForNetworkType(const std::string& networkType) const;

    std::int32_t sendMinIntervalWifi() const { return sendMinIntervalWifi_; }
    void setSendMinIntervalWifi(std::int32_t value) { sendMinIntervalWifi_ = value; }
    std::int32_t sendMinLinesWifi() const { return sendMinLinesWifi_; }
    void setSendMinLinesWifi(std::int32_t value) { sendMinLinesWifi_ = value; }
    std::int32_t sendMinInterval4G() const { return sendMinInterval4G_; }
    void setSendMinInterval4G(std::int32_t value) { sendMinInterval4G_ = value; }
    std::int32_t sendMinLines4G() const { return sendMinLines4G_; }
    void setSendMinLines4G(std::int32_t value) { sendMinLines4G_ = value; }
    std::int32_t sendMinInterval3G() const { return sendMinInterval3G_; }
    void setSendMinInterval3G(std::int32_t value) { sendMinInterval3G_ = value; }
    std::int32_t sendMinLines3G() const { return sendMinLines3G_; }
    void setSendMinLines3G(std::int32_t value) { sendMinLines3G_ = value; }
    std::int32_t sendMinInterval2G() const { return sendMinInterval2G_; }
    void setSendMinInterval2G(std::int32_t value) { sendMinInterval2G_ = value; }
    std::int32_t sendMinLines2G() const { return sendMinLines2G_; }
    void setSendMinLines2G(std::int32_t value) { sendMinLines2G_ = value; }
    bool isSendEnabled() const { return isSendEnabled_; }
    void setIsSendEnabled(bool value) { isSendEnabled_ = value; }
    bool isSendingData() const { return isSendingData_; }
    void setIsSendingData(bool value) { isSendingData_ = value; }
    // Sets the sending flag unless it is set already; true when this call set it.
    bool beginSending() { return !isSendingData_.exchange(true); }
    bool isDeletingData() const { return isDeletingData_; }
    void setIsDeletingData(bool value) { isDeletingData_ = value; }
    std::int32_t lastFailedTimestamp() const { return lastFailedTimestamp_; }
    void setLastFailedTimestamp(std::int32_t value) { lastFailedTimestamp_ = value; }
    std::string strategyVersion() const;
    void setStrategyVersion(std::string version);

private:
    MAStrategy() = default;

    std::atomic<std::int32_t> sendMinIntervalWifi_ { kDefaultInterval };
    std::atomic<std::int32_t> sendMinLinesWifi_ { kDefaultLines };
    std::atomic<std::int32_t> sendMinInterval4G_ { kDefaultInterval };
    std::atomic<std::int32_t> sendMinLines4G_ { kDefaultLines };
    std::atomic<std::int32_t> sendMinInterval3G_ { kDefaultInterval };
    std::atomic<std::int32_t> sendMinLines3G_ { kDefaultLines };
    std::atomic<std::int32_t> sendMinInterval2G_ { kDefaultInterval };
    std::atomic<std::int32_t> sendMinLines2G_ { kDefaultLines };
    std::atomic<bool> isSendEnabled_ { true };
    std::atomic<bool> isSendingData_ { false };
    std::atomic<bool> isDeletingData_ { false };
    std::atomic<std::int32_t> lastFailedTimestamp_ { 0 };
    mutable std::mutex mutex_;
    std::string strategyVersion_ = "0.0";
};
