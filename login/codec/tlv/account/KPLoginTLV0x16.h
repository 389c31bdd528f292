#pragma once

// TLV 0x16: an application id. The type has no coding of its own: no command sends it and the
// client's decoder refuses it in answers. Encoding one appends its type and nothing else.

#include "login/codec/tlv/KPLoginTLVBase.h"

class KPLoginTLV0x16 final : public KPLoginTLVBase {
public:
    explicit KPLoginTLV0x16(int16_t type = 0x16);

    int16_t appID() const { return appID_; }
    void setAppID(int16_t appID) { appID_ = appID; }

private:
    int16_t appID_ = 0;
};
