#include "login/KPLoginServiceFactory.h"

#include "login/KPLoginService0x0x1.h"
#include "login/KPLoginService0x0x2.h"
#include "login/KPLoginTLVPushOrder.h"

std::shared_ptr<KPLoginServiceBase> KPLoginServiceFactory::serviceWithType(int32_t type,
    std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo)
{
    const KPLoginTLVPushOrder::Command* command = KPLoginTLVPushOrder::commandForServiceType(type);
    if (!command)
        return nullptr;
    switch (type) {
    case KPLoginService0x0x2::kServiceType:
        return KPLoginService0x0x2::initWithTLVInfo(std::move(tlvInfo), command->mainCmd, command->subCmd);
    default:
        // FIXME: the 25 command classes (password and captcha logins, tickets and jump tokens,
        // social, phone and QR-code logins) are not in the library yet, so their types yield no
        // request; the facade that starts them is not in the library either.
        return nullptr;
    }
}

std::shared_ptr<KPLoginService0x0x1> KPLoginServiceFactory::loginReportServiceWithTLVInfo(
    std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo, int16_t cmd, int16_t subCmd)
{
    return KPLoginService0x0x1::initWithTLVInfo(std::move(tlvInfo), cmd, subCmd);
}
