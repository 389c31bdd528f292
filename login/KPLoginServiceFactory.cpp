#include "login/KPLoginServiceFactory.h"

#include "login/KPLoginService0x0x1.h"
#include "login/KPLoginService0x0x2.h"
#include "login/KPLoginService0x2x4.h"
#include "login/KPLoginService0x2x5.h"
#include "login/KPLoginService0x2x6.h"
#include "login/KPLoginService0x2x7.h"
#include "login/KPLoginService0x2x8.h"
#include "login/KPLoginService0x2x9.h"
#include "login/KPLoginService0x2xc.h"
#include "login/KPLoginService0x3x2.h"
#include "login/KPLoginService0x3x3.h"
#include "login/KPLoginTLVPushOrder.h"

std::shared_ptr<KPLoginServiceBase> KPLoginServiceFactory::serviceWithType(int32_t type,
    std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo)
{
    const KPLoginTLVPushOrder::Command* command = KPLoginTLVPushOrder::commandForServiceType(type);
    if (!command)
        return nullptr;
    const int16_t main = command->mainCmd;
    const int16_t sub = command->subCmd;
    switch (type) {
    case KPLoginService0x0x2::kServiceType:
        return KPLoginService0x0x2::initWithTLVInfo(std::move(tlvInfo), main, sub);
    case KPLoginService0x2x4::kServiceType:
        return KPLoginService0x2x4::initWithTLVInfo(std::move(tlvInfo), main, sub);
    case KPLoginService0x2x5::kServiceType:
        return KPLoginService0x2x5::initWithTLVInfo(std::move(tlvInfo), main, sub);
    case KPLoginService0x2x6::kServiceType:
        return KPLoginService0x2x6::initWithTLVInfo(std::move(tlvInfo), main, sub);
    case KPLoginService0x2x7::kServiceType:
        return KPLoginService0x2x7::initWithTLVInfo(std::move(tlvInfo), main, sub);
    case KPLoginService0x2x8::kServiceType:
        return KPLoginService0x2x8::initWithTLVInfo(std::move(tlvInfo), main, sub);
    case KPLoginService0x2x9::kServiceType:
        return KPLoginService0x2x9::initWithTLVInfo(std::move(tlvInfo), main, sub);
    case KPLoginService0x2xc::kServiceType:
        return KPLoginService0x2xc::initWithTLVInfo(std::move(tlvInfo), main, sub);
    case KPLoginService0x3x2::kServiceType:
        return KPLoginService0x3x2::initWithTLVInfo(std::move(tlvInfo), main, sub);
    case KPLoginService0x3x3::kServiceType:
        return KPLoginService0x3x3::initWithTLVInfo(std::move(tlvInfo), main, sub);
    default:
        // FIXME: the social, phone and QR-code login classes are not in the library yet, so their
        // types yield no request; the facade answers their operations with a -100 error.
        return nullptr;
    }
}

std::shared_ptr<KPLoginService0x0x1> KPLoginServiceFactory::loginReportServiceWithTLVInfo(
    std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo, int16_t cmd, int16_t subCmd)
{
    return KPLoginService0x0x1::initWithTLVInfo(std::move(tlvInfo), cmd, subCmd);
}
