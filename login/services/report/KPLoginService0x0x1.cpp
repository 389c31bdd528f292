/*
 * Builds and sends the login report. `initWithTLVInfo` makes the instance with service type 1,
 * `serviceWithService` runs the base setup before sending to `loginReportURL`, and `encodeTLVS`
 * lets `KPLoginTLVPushOrder` push the TLVs set for type 1.
 */
#include "login/services/report/KPLoginService0x0x1.h"

#include "login/codec/tlv/KPLoginTLVPushOrder.h"

std::shared_ptr<KPLoginService0x0x1> KPLoginService0x0x1::initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
    int16_t cmd, int16_t subCmd)
{
    return make<KPLoginService0x0x1>(std::move(tlvInfo), cmd, subCmd, kServiceType);
}

void KPLoginService0x0x1::serviceWithService(const std::shared_ptr<KPLoginServiceContext>& service)
{
    KPLoginServiceBase::serviceWithService(service);
    handleRequestWithUrl(loginReportURL(), nullptr, nullptr);
}

void KPLoginService0x0x1::encodeTLVS(KPLoginTLVEncoder& encoder)
{
    KPLoginTLVPushOrder::pushTLVs(kServiceType, encoder);
}
