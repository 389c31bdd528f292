#pragma once

// TLV 0x02: the account and the password of the password logins, each as a u16 UTF-8 byte count
// followed by the text. The password is whatever the facade holds; the application passes the
// lower-case hexadecimal MD5 digest of the typed password.

#include <optional>
#include <string>

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0x2 final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0x2(int16_t type = 0x2);

    void fillTLVWithTLVInfo(const KPLoginTLVInfo& tlvInfo) override;
    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override;
    void copyToTLVInfo(KPLoginTLVInfo& tlvInfo) const override;

    uint16_t accountLen() const { return accountLen_; }
    void setAccountLen(uint16_t accountLen) { accountLen_ = accountLen; }
    const std::optional<std::string>& account() const { return account_; }
    void setAccount(std::optional<std::string> account) { account_ = std::move(account); }
    uint16_t passwordLen() const { return passwordLen_; }
    void setPasswordLen(uint16_t passwordLen) { passwordLen_ = passwordLen; }
    const std::optional<std::string>& password() const { return password_; }
    void setPassword(std::optional<std::string> password) { password_ = std::move(password); }

private:
    uint16_t accountLen_ = 0;
    std::optional<std::string> account_;
    uint16_t passwordLen_ = 0;
    std::optional<std::string> password_;
};
