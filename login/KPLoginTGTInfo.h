#pragma once

// The ticket of the current login, held by the facade as `a2Info`: the user pin, the A2 ticket
// bytes, when they were received and their lifetime and refresh age in seconds. Request workers
// update it in place while the main thread reads the pin for every service request, so every
// field sits behind one lock; the getters answer copies and `assign` replaces all five at once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "login/codec/Forward.h"
#include "platform/foundation/NSDate.h"

class KPLoginTGTInfo {
public:
    static std::shared_ptr<KPLoginTGTInfo> create();

    KPLoginTGTInfo() = default;
    KPLoginTGTInfo(const KPLoginTGTInfo&) = delete;
    KPLoginTGTInfo& operator=(const KPLoginTGTInfo&) = delete;

    std::optional<std::string> pin() const;
    void setPin(std::optional<std::string> pin);
    std::optional<KPLoginBytes> a2() const;
    void setA2(std::optional<KPLoginBytes> a2);
    std::optional<platform::NSDate> a2CreateTime() const;
    void setA2CreateTime(std::optional<platform::NSDate> a2CreateTime);
    int32_t a2ExpiredInterval() const;
    void setA2ExpiredInterval(int32_t a2ExpiredInterval);
    int32_t a2RefreshInterval() const;
    void setA2RefreshInterval(int32_t a2RefreshInterval);

    // All five fields in one step, so no reader sees a pin of one login with the ticket of another.
    void assign(std::optional<std::string> pin, std::optional<KPLoginBytes> a2,
        std::optional<platform::NSDate> a2CreateTime, int32_t a2ExpiredInterval, int32_t a2RefreshInterval);

private:
    mutable std::mutex mutex_;
    std::optional<std::string> pin_;
    std::optional<KPLoginBytes> a2_;
    std::optional<platform::NSDate> a2CreateTime_;
    int32_t a2ExpiredInterval_ = 0;
    int32_t a2RefreshInterval_ = 0;
};
