/*
 * Builds the jump key for a signed-in page. encodeTLVS records the pin and application id of the
 * frame actually sent, and onResponse joins them with the answer's token into the key; both sides
 * go through one mutex. Requests go to the login address with its scheme made plain. A refusal
 * becomes onJumpTokenFailed, and a success without a usable key becomes onJumpTokenError.
 */
#include "login/services/ticket/KPLoginService0x2x9.h"

#include <limits>

#include "login/KPLoginError.h"
#include "login/codec/KPLoginBase64.h"
#include "login/codec/KPLoginByteBuffer.h"
#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVEncoder.h"

std::shared_ptr<KPLoginService0x2x9> KPLoginService0x2x9::initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
    int16_t cmd, int16_t subCmd)
{
    return make<KPLoginService0x2x9>(std::move(tlvInfo), cmd, subCmd, kServiceType);
}

std::optional<std::string> KPLoginService0x2x9::jumpKey(const std::string& pin, int16_t appID,
    const KPLoginBytes& token)
{
    // Each length is written in 16 bits, so 65535 is the largest that fits. A 70000-byte token
    // would wrap to a wrong length, which is why it yields nothing instead.
    constexpr size_t kMaxLength = std::numeric_limits<uint16_t>::max();
    if (pin.size() > kMaxLength || token.size() > kMaxLength)
        return std::nullopt;
    KPLoginByteBuffer buffer;
    // The cast through uint16_t keeps the bit pattern of lengths above 32767. For example, 40000
    // is written as the bytes 0x9C 0x40.
    buffer.pushInt16(static_cast<int16_t>(static_cast<uint16_t>(pin.size())));
    buffer.pushString(pin);
    buffer.pushInt16(appID);
    buffer.pushInt16(static_cast<int16_t>(static_cast<uint16_t>(token.size())));
    buffer.pushData(token);
    return KPLoginBase64::base64StringFromData(buffer.getBuffer());
}

std::string KPLoginService0x2x9::plainAddress(const std::string& url)
{
    if (url.starts_with("https"))
        return "http" + url.substr(5);
    return url;
}

void KPLoginService0x2x9::encodeTLVS(KPLoginTLVEncoder& encoder)
{
    // The key carries the pin and application id of the frame actually sent.
    if (const auto& info = encoder.tlvInfo()) {
        // Only frames that carry request state update the recorded pair; one without it leaves the
        // previous values in place.
        std::lock_guard lock(sentMutex_);
        sentPin_ = info->pin();
        sentAppID_ = info->appID();
    }
    KPLoginCommand::encodeTLVS(encoder);
}

void KPLoginService0x2x9::onResponse(const std::shared_ptr<KPLoginClientService>& facade,
    const KPLoginResponseInfo& reply)
{
    using P = KPLoginJumpTokenProtocol;
    constexpr auto slot = &KPLoginClientService::jumpTokenDelegate;
    if (reply.status() != 0) {
        return deliver<P>(facade, slot, [status = int(reply.status()), message = text(reply.errorMessage())](P& d) {
            d.onJumpTokenFailed(status, message);
        });
    }
    std::optional<std::string> key;
    if (isFilled(reply.token())) {
        std::lock_guard lock(sentMutex_);
        // If no frame with request state was ever encoded, the pin is taken as empty and the
        // application id as 0.
        key = jumpKey(sentPin_.value_or(std::string()), sentAppID_, *reply.token());
    }
    // This covers both a missing token and a pin or token too long for its 16-bit length.
    if (!key)
        return onError(facade, KPLoginError::errorWithCode(KPLoginErrorBadAnswer));
    deliver<P>(facade, slot, [key = *key, url = text(reply.appToH5Url())](P& d) { d.onJumpTokenSuccess(key, url); });
}

void KPLoginService0x2x9::onError(const std::shared_ptr<KPLoginClientService>& facade, const platform::NSError& error)
{
    deliver<KPLoginJumpTokenProtocol>(facade, &KPLoginClientService::jumpTokenDelegate,
        [error](KPLoginJumpTokenProtocol& d) { d.onJumpTokenError(error); });
}
