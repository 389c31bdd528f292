#include "login/KPLoginTGTInfo.h"

std::shared_ptr<KPLoginTGTInfo> KPLoginTGTInfo::create() { return std::make_shared<KPLoginTGTInfo>(); }

std::optional<std::string> KPLoginTGTInfo::pin() const
{
    std::lock_guard lock(mutex_);
    return pin_;
}

void KPLoginTGTInfo::setPin(std::optional<std::string> pin)
{
    std::lock_guard lock(mutex_);
    pin_ = std::move(pin);
}

std::optional<KPLoginBytes> KPLoginTGTInfo::a2() const
{
    std::lock_guard lock(mutex_);
    return a2_;
}

void KPLoginTGTInfo::setA2(std::optional<KPLoginBytes> a2)
{
    std::lock_guard lock(mutex_);
    a2_ = std::move(a2);
}

std::optional<platform::NSDate> KPLoginTGTInfo::a2CreateTime() const
{
    std::lock_guard lock(mutex_);
    return a2CreateTime_;
}

void KPLoginTGTInfo::setA2CreateTime(std::optional<platform::NSDate> a2CreateTime)
{
    std::lock_guard lock(mutex_);
    a2CreateTime_ = a2CreateTime;
}

int32_t KPLoginTGTInfo::a2ExpiredInterval() const
{
    std::lock_guard lock(mutex_);
    return a2ExpiredInterval_;
}

void KPLoginTGTInfo::setA2ExpiredInterval(int32_t a2ExpiredInterval)
{
    std::lock_guard lock(mutex_);
    a2ExpiredInterval_ = a2ExpiredInterval;
}

int32_t KPLoginTGTInfo::a2RefreshInterval() const
{
    std::lock_guard lock(mutex_);
    return a2RefreshInterval_;
}

void KPLoginTGTInfo::setA2RefreshInterval(int32_t a2RefreshInterval)
{
    std::lock_guard lock(mutex_);
    a2RefreshInterval_ = a2RefreshInterval;
}

void KPLoginTGTInfo::assign(std::optional<std::string> pin, std::optional<KPLoginBytes> a2,
    std::optional<platform::NSDate> a2CreateTime, int32_t a2ExpiredInterval, int32_t a2RefreshInterval)
{
    std::lock_guard lock(mutex_);
    pin_ = std::move(pin);
    a2_ = std::move(a2);
    a2CreateTime_ = a2CreateTime;
    a2ExpiredInterval_ = a2ExpiredInterval;
    a2RefreshInterval_ = a2RefreshInterval;
}
