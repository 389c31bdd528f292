#pragma once

// TLV 0x12: the captcha key and the user's answer, each counted. When the request asks for a new
// picture instead (refresh), the answer is replaced by the count 1 and the single character "0":
// the length field is then the key's count + 5, otherwise the key's and the answer's counts + 4.
//
// On the service's side the refresh form cannot be told from an answer "0" by its bytes; the
// decoder reads both as the answer text, and the service tells them apart by the command.

#include <optional>
#include <string>

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0x12 final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0x12(int16_t type = 0x12);

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override;
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;

    bool refresh() const { return refresh_; }
    void setRefresh(bool refresh) { refresh_ = refresh; }
    char authCodeChar() const { return authCodeChar_; }
    void setAuthCodeChar(char authCodeChar) { authCodeChar_ = authCodeChar; }
    uint16_t encryptKeyLen() const { return encryptKeyLen_; }
    void setEncryptKeyLen(uint16_t encryptKeyLen) { encryptKeyLen_ = encryptKeyLen; }
    uint16_t authCodeLen() const { return authCodeLen_; }
    void setAuthCodeLen(uint16_t authCodeLen) { authCodeLen_ = authCodeLen; }
    uint16_t authCodeCharLen() const { return authCodeCharLen_; }
    void setAuthCodeCharLen(uint16_t authCodeCharLen) { authCodeCharLen_ = authCodeCharLen; }
    const std::optional<std::string>& encryptKey() const { return encryptKey_; }
    void setEncryptKey(std::optional<std::string> encryptKey) { encryptKey_ = std::move(encryptKey); }
    const std::optional<std::string>& authCode() const { return authCode_; }
    void setAuthCode(std::optional<std::string> authCode) { authCode_ = std::move(authCode); }

private:
    bool refresh_ = false;
    char authCodeChar_ = 0;
    uint16_t encryptKeyLen_ = 0;
    uint16_t authCodeLen_ = 0;
    uint16_t authCodeCharLen_ = 0;
    std::optional<std::string> encryptKey_;
    std::optional<std::string> authCode_;
};
