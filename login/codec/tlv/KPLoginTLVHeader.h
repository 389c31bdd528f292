#pragma once

// The fixed 31-byte header in front of every frame's TLVs, all fields big-endian:
//
//   offset  0  len       i16  total frame length, header included
//   offset  2  uid       i64
//   offset 10  partion   i32
//   offset 14  seq       i32  the facade's sequence number, echoed by every answer
//   offset 18  clientIP  i32
//   offset 22  mainCmd   i16
//   offset 24  subCmd    i16
//   offset 26  appID     i16
//   offset 28  version   i16  the protocol version, 273 (0x0111)
//   offset 30  status    u8   the answer's result, 0 for success
//
// A request header is written with len, mainCmd and subCmd at 0; the engine patches them once
// the TLVs are written. An answer's reader uses only status and seq. A header object is built
// anew for every frame.

#include <cstdint>

#include "login/codec/Forward.h"
#include "login/codec/tlv/KPLoginTLVProtocol.h"

class KPLoginTLVHeader final : public KPLoginTLVProtocol {
public:
    // The request's fields from the request state; len, mainCmd, subCmd and status are 0.
    void fillHeaderWithTLVInfo(const KPLoginTLVInfo& tlvInfo);
    // The service's side: an answer's status and echoed sequence number; every other field is 0.
    void fillHeaderWithResponseInfo(const KPLoginResponseInfo& responseInfo);

    int32_t encodeWithBuffer(KPLoginByteBuffer& buffer) const override;
    // Malformed when fewer than 31 bytes lie at atLoc.
    KPLoginTLVDecodeResult decodeFromBuffer(const KPLoginByteBuffer& buffer, uint32_t atLoc) override;
    uint32_t getHeaderLength() const { return kHeaderLength; }

    int16_t len() const { return len_; }
    void setLen(int16_t len) { len_ = len; }
    int64_t uid() const { return uid_; }
    void setUid(int64_t uid) { uid_ = uid; }
    int32_t partion() const { return partion_; }
    void setPartion(int32_t partion) { partion_ = partion; }
    int32_t seq() const { return seq_; }
    void setSeq(int32_t seq) { seq_ = seq; }
    int32_t clientIP() const { return clientIP_; }
    void setClientIP(int32_t clientIP) { clientIP_ = clientIP; }
    int16_t mainCmd() const { return mainCmd_; }
    void setMainCmd(int16_t mainCmd) { mainCmd_ = mainCmd; }
    int16_t subCmd() const { return subCmd_; }
    void setSubCmd(int16_t subCmd) { subCmd_ = subCmd; }
    int16_t appID() const { return appID_; }
    void setAppID(int16_t appID) { appID_ = appID; }
    int16_t version() const { return version_; }
    void setVersion(int16_t version) { version_ = version; }
    uint8_t status() const { return status_; }
    void setStatus(uint8_t status) { status_ = status; }

    static constexpr uint32_t kHeaderLength = 31;
    static constexpr uint32_t kLenOffset = 0;
    static constexpr uint32_t kSeqOffset = 14;
    static constexpr uint32_t kMainCmdOffset = 22;
    static constexpr uint32_t kSubCmdOffset = 24;
    static constexpr uint32_t kStatusOffset = 30;

private:
    int16_t len_ = 0;
    int64_t uid_ = 0;
    int32_t partion_ = 0;
    int32_t seq_ = 0;
    int32_t clientIP_ = 0;
    int16_t mainCmd_ = 0;
    int16_t subCmd_ = 0;
    int16_t appID_ = 0;
    int16_t version_ = 0;
    uint8_t status_ = 0;
};
