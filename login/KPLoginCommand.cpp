#include "login/KPLoginCommand.h"

#include "login/KPLoginKeychainHelper.h"
#include "login/KPLoginSSKeychainHelper.h"
#include "login/KPLoginSharedTLVInfo.h"
#include "login/KPLoginTGTInfo.h"
#include "login/codec/tlv/KPLoginTLVPushOrder.h"
#include "platform/foundation/NSDate.h"

void KPLoginCommand::serviceWithService(const std::shared_ptr<KPLoginServiceContext>& service)
{
    KPLoginServiceBase::serviceWithService(service);
    std::shared_ptr<KPLoginClientService> facade = std::dynamic_pointer_cast<KPLoginClientService>(service);
    // The exchange's item keeps this request alive until a block has run; the blocks hold the
    // facade, as the request's answer must reach it.
    auto self = std::static_pointer_cast<KPLoginCommand>(shared_from_this());
    handleRequestWithUrl(
        requestURL(),
        [self, facade](const KPLoginResponseInfo& reply) {
            if (facade)
                self->onResponse(facade, reply);
        },
        [self, facade](const platform::NSError& error) {
            if (facade)
                self->onError(facade, error);
        });
}

void KPLoginCommand::encodeTLVS(KPLoginTLVEncoder& encoder) { KPLoginTLVPushOrder::pushTLVs(serviceType(), encoder); }

bool KPLoginCommand::carriesLogin(const KPLoginResponseInfo& reply)
{
    return isFilled(reply.pin()) && isFilled(reply.tgtA2());
}

bool KPLoginCommand::carriesTicket(const KPLoginResponseInfo& reply) { return isFilled(reply.tgtA2()); }

std::string KPLoginCommand::text(const std::optional<KPLoginBytes>& value)
{
    if (!value)
        return {};
    return std::string(value->begin(), value->end());
}

void KPLoginCommand::saveStoredLogin(KPLoginClientService& facade, const KPLoginResponseInfo& reply)
{
    const platform::NSDate createTime = platform::NSDate::date();
    std::optional<std::string> account;
    std::optional<std::string> password;
    facade.tlvInfo()->update([&](KPLoginTLVInfo& info) {
        info.setEncryptKey(std::nullopt);
        info.setPin(reply.pin());
        info.setTgtA2(reply.tgtA2());
        account = info.account();
        password = info.password();
    });
    facade.a2Info()->assign(reply.pin(), reply.tgtA2(), createTime, reply.expiredInterval(), reply.refreshInterval());
    KPLoginSSKeychainHelper::saveAccount(account, password, reply.pin(), reply.tgtA2(), createTime,
        reply.expiredInterval(), reply.refreshInterval());
    facade.setKeychainHelper(KPLoginKeychainHelper::create());
    facade.setAccount(account);
}

void KPLoginCommand::refreshStoredTicket(KPLoginClientService& facade, const KPLoginResponseInfo& reply)
{
    const platform::NSDate createTime = platform::NSDate::date();
    std::optional<std::string> pin;
    facade.tlvInfo()->update([&](KPLoginTLVInfo& info) {
        info.setEncryptKey(std::nullopt);
        info.setTgtA2(reply.tgtA2());
        pin = info.pin();
    });
    facade.a2Info()->assign(pin, reply.tgtA2(), createTime, reply.expiredInterval(), reply.refreshInterval());
    KPLoginSSKeychainHelper::saveAccount(std::nullopt, std::nullopt, std::nullopt, reply.tgtA2(), createTime,
        reply.expiredInterval(), reply.refreshInterval());
    facade.setKeychainHelper(KPLoginKeychainHelper::create());
}

void KPLoginCommand::keepEncryptKey(KPLoginClientService& facade, const KPLoginResponseInfo& reply)
{
    facade.tlvInfo()->update([&](KPLoginTLVInfo& info) { info.setEncryptKey(reply.encryptKey()); });
}
