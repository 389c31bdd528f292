#pragma once

// The logout request (type 51, command (3, 3)): tells the service that the ticket in the request
// state is given up. Whatever comes back, answer or error, the request state's pin and ticket are
// cleared, but only while the state still holds the ticket this request sent: a login completed
// meanwhile keeps its own. Nothing is delivered.

#include <mutex>

#include "login/KPLoginCommand.h"

class KPLoginService0x3x3 : public KPLoginCommand {
public:
    static constexpr int32_t kServiceType = 51;

    static std::shared_ptr<KPLoginService0x3x3> initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
        int16_t cmd, int16_t subCmd);

protected:
    using KPLoginCommand::KPLoginCommand;
    void encodeTLVS(KPLoginTLVEncoder& encoder) override;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;

private:
    void forgetSentTicket(KPLoginClientService& facade);

    std::mutex sentMutex_;
    std::optional<KPLoginBytes> sentTicket_;
};
