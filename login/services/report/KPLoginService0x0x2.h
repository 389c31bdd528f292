#pragma once

// The online report (type 2, command (0, 2)): tells the monitoring endpoint that the device is
// online. The facade writes the report type (1 at launch, 2 on becoming active, 3 on entering the
// background) into the request state's `reportType`, takes this class from the factory and starts
// it with itself. It travels unenciphered, has no blocks and is not reported back.

#include "login/services/KPLoginServiceBase.h"

class KPLoginService0x0x2 : public KPLoginServiceBase {
public:
    static constexpr int32_t kServiceType = 2;

    static std::shared_ptr<KPLoginService0x0x2> initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
        int16_t cmd, int16_t subCmd);

    // Sends to `onlineReportURL` without blocks.
    void serviceWithService(const std::shared_ptr<KPLoginServiceContext>& service) override;
    // 0x04, 0x08, 0x10, 0x14, 0x18.
    void encodeTLVS(KPLoginTLVEncoder& encoder) override;

protected:
    using KPLoginServiceBase::KPLoginServiceBase;
};
