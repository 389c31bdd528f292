/*
 * Sends the logout and cleans up afterwards. encodeTLVS records which ticket went out, and both
 * the answer and the error call forgetSentTicket. That method clears the pin and ticket from the
 * request state only while that ticket is still the one held.
 */
#include "login/services/ticket/KPLoginService0x3x3.h"

#include "login/KPLoginSharedTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVEncoder.h"

std::shared_ptr<KPLoginService0x3x3> KPLoginService0x3x3::initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
    int16_t cmd, int16_t subCmd)
{
    return make<KPLoginService0x3x3>(std::move(tlvInfo), cmd, subCmd, kServiceType);
}

void KPLoginService0x3x3::encodeTLVS(KPLoginTLVEncoder& encoder)
{
    if (const auto& info = encoder.tlvInfo()) {
        std::lock_guard lock(sentMutex_);
        sentTicket_ = info->tgtA2();
    }
    KPLoginCommand::encodeTLVS(encoder);
}

void KPLoginService0x3x3::forgetSentTicket(KPLoginClientService& facade)
{
    std::optional<KPLoginBytes> sent;
    {
        std::lock_guard lock(sentMutex_);
        // The recorded ticket is copied out under the lock, so the state update below runs without
        // holding sentMutex_.
        sent = sentTicket_;
    }
    facade.tlvInfo()->update([&](KPLoginTLVInfo& info) {
        // A login completed after sending has put in a different ticket, so the comparison fails
        // and that login is kept. If no frame was encoded, sent is empty and only a state with no
        // ticket is cleared.
        if (info.tgtA2() != sent)
            return;
        info.setTgtA2(std::nullopt);
        info.setPin(std::nullopt);
    });
}

void KPLoginService0x3x3::onResponse(const std::shared_ptr<KPLoginClientService>& facade, const KPLoginResponseInfo&)
{
    forgetSentTicket(*facade);
}

void KPLoginService0x3x3::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError&)
{
    forgetSentTicket(*facade);
}
