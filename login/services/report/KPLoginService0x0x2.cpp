/*
 * Builds and sends the online report. `initWithTLVInfo` makes the instance with service type 2,
 * `serviceWithService` runs the base setup before sending to `onlineReportURL`, and `encodeTLVS`
 * lets `KPLoginTLVPushOrder` push the TLVs set for type 2.
 */
#include "login/services/report/KPLoginService0x0x2.h"

#include "login/codec/tlv/KPLoginTLVPushOrder.h"

std::shared_ptr<KPLoginService0x0x2> KPLoginService0x0x2::initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
    int16_t cmd, int16_t subCmd)
{
    return make<KPLoginService0x0x2>(std::move(tlvInfo), cmd, subCmd, kServiceType);
}

void KPLoginService0x0x2::serviceWithService(const std::shared_ptr<KPLoginServiceContext>& service)
{
    KPLoginServiceBase::serviceWithService(service);
    handleRequestWithUrl(onlineReportURL(), nullptr, nullptr);
}

void KPLoginService0x0x2::encodeTLVS(KPLoginTLVEncoder& encoder)
{
    KPLoginTLVPushOrder::pushTLVs(kServiceType, encoder);
}
