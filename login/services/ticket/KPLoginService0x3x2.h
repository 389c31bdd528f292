#pragma once

// The A2 ticket refresh (type 50, command (3, 2)): sends the pin, the client description and the
// ticket; status 0 renews only the ticket, its creation time and its intervals (request state,
// `a2Info`, keychain), while the pin, the account and the password stay. A success without a
// ticket is taken as a bad answer (-102) and changes nothing. Answers on `refreshTGTDelegate`.

#include "login/KPLoginCommand.h"

class KPLoginService0x3x2 : public KPLoginCommand {
public:
    static constexpr int32_t kServiceType = 50;

    static std::shared_ptr<KPLoginService0x3x2> initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
        int16_t cmd, int16_t subCmd);

protected:
    using KPLoginCommand::KPLoginCommand;

    void onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo& reply) override;
    void onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error) override;
};
