#include "login/KPLoginKeychainHelper.h"

#include "login/KPLoginSSKeychainHelper.h"
#include "login/KPLoginTGTInfo.h"

std::shared_ptr<KPLoginKeychainHelper> KPLoginKeychainHelper::create()
{
    std::shared_ptr<KPLoginKeychainHelper> helper(new KPLoginKeychainHelper());
    helper->loginInfo_ = getLoginInfo();
    return helper;
}

std::shared_ptr<KPLoginKeychainInfo> KPLoginKeychainHelper::getLoginInfo()
{
    auto info = std::make_shared<KPLoginKeychainInfo>();
    info->setAccount(KPLoginSSKeychainHelper::getAccount());
    info->setPassword(KPLoginSSKeychainHelper::getPassword());
    info->setPin(KPLoginSSKeychainHelper::getPIN());
    info->setA2(KPLoginSSKeychainHelper::getA2());
    info->setA2CreateTime(KPLoginSSKeychainHelper::getA2CreateTime());
    info->setA2ExpiredInterval(KPLoginSSKeychainHelper::getA2ExpiredInterval());
    info->setA2RefreshInterval(KPLoginSSKeychainHelper::getA2RefreshInterval());
    return info;
}

bool KPLoginKeychainHelper::existUser() const
{
    const auto info = loginInfo();
    return info && info->account() && !info->account()->empty();
}

bool KPLoginKeychainHelper::existA2() const
{
    const auto info = loginInfo();
    return info && info->a2() && !info->a2()->empty();
}

bool KPLoginKeychainHelper::olderThan(int32_t seconds) const
{
    const auto info = loginInfo();
    if (!info)
        return false;
    if (!info->a2CreateTime())
        return true;
    const double elapsed = platform::NSDate::date().timeIntervalSinceDate(*info->a2CreateTime());
    return elapsed > static_cast<double>(seconds);
}

bool KPLoginKeychainHelper::a2Expired() const
{
    const auto info = loginInfo();
    return info && olderThan(info->a2ExpiredInterval());
}

bool KPLoginKeychainHelper::a2NeedRefresh() const
{
    const auto info = loginInfo();
    return info && olderThan(info->a2RefreshInterval());
}

std::shared_ptr<KPLoginTGTInfo> KPLoginKeychainHelper::getTGTInfo() const
{
    auto tgt = KPLoginTGTInfo::create();
    if (const auto info = loginInfo())
        tgt->assign(info->pin(), info->a2(), info->a2CreateTime(), info->a2ExpiredInterval(),
            info->a2RefreshInterval());
    return tgt;
}

std::string KPLoginKeychainHelper::guid() { return KPLoginSSKeychainHelper::getGUID(); }

std::shared_ptr<KPLoginKeychainInfo> KPLoginKeychainHelper::loginInfo() const
{
    std::lock_guard lock(mutex_);
    return loginInfo_;
}

void KPLoginKeychainHelper::setLoginInfo(std::shared_ptr<KPLoginKeychainInfo> loginInfo)
{
    std::lock_guard lock(mutex_);
    loginInfo_ = std::move(loginInfo);
}
