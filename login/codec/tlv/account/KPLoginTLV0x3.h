#pragma once

// TLV 0x03: the service's error block: u16 version, u16 code, then an internal text and a text
// for the user, each as a u16 byte count and UTF-8. The reply record keeps the version, the code
// (as a signed value) and the user text; the internal text is read past and dropped.

#include <optional>
#include <string>

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0x3 final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0x3(int16_t type = 0x3);

    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getTLVLength() const override;
    void copyToResponseInfo(KPLoginResponseInfo& responseInfo) const override;
    void fillTLVWithResponseInfo(const KPLoginResponseInfo& responseInfo) override;

    int16_t errorVersion() const { return errorVersion_; }
    void setErrorVersion(int16_t errorVersion) { errorVersion_ = errorVersion; }
    int16_t errorCode() const { return errorCode_; }
    void setErrorCode(int16_t errorCode) { errorCode_ = errorCode; }
    uint16_t internalErrorLen() const { return internalErrorLen_; }
    void setInternalErrorLen(uint16_t internalErrorLen) { internalErrorLen_ = internalErrorLen; }
    const std::optional<std::string>& internalError() const { return internalError_; }
    void setInternalError(std::optional<std::string> internalError) { internalError_ = std::move(internalError); }
    uint16_t userErrorLen() const { return userErrorLen_; }
    void setUserErrorLen(uint16_t userErrorLen) { userErrorLen_ = userErrorLen; }
    const std::optional<std::string>& userError() const { return userError_; }
    void setUserError(std::optional<std::string> userError) { userError_ = std::move(userError); }

private:
    int16_t errorVersion_ = 0;
    int16_t errorCode_ = 0;
    uint16_t internalErrorLen_ = 0;
    std::optional<std::string> internalError_;
    uint16_t userErrorLen_ = 0;
    std::optional<std::string> userError_;
};
