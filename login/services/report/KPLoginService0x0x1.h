#pragma once

// The login report (type 1): tells the monitoring endpoint how one request went. The engine makes
// one after every exchange that had a response block, with the reported request's command pair,
// a snapshot of the request state holding that exchange's elapsed milliseconds and reply code
// (255 when it failed), and the reported request's report address. It travels unenciphered, has
// no blocks, and is never itself reported.

#include "login/services/KPLoginServiceBase.h"

class KPLoginService0x0x1 : public KPLoginServiceBase {
public:
    static constexpr int32_t kServiceType = 1;

    static std::shared_ptr<KPLoginService0x0x1> initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
        int16_t cmd, int16_t subCmd);

    // Sends to `loginReportURL` without blocks.
    void serviceWithService(const std::shared_ptr<KPLoginServiceContext>& service) override;
    // 0x04, 0x08, 0x10, 0x13, 0x18.
    void encodeTLVS(KPLoginTLVEncoder& encoder) override;

protected:
    using KPLoginServiceBase::KPLoginServiceBase;
};
