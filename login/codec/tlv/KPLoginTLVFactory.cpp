/*
 * Turns a TLV type number into a newly allocated object of its class and hands ownership to the
 * caller. Header objects are given out the same way. Each case passes the type on to the
 * constructor, so the object's type equals the switch label. Both encoders call this once per
 * pushed piece, so no piece object is shared between frames or reused across them.
 */
#include "login/codec/tlv/KPLoginTLVFactory.h"

#include "login/codec/tlv/KPLoginTLVHeader.h"
#include "login/codec/tlv/account/KPLoginTLV0x10.h"
#include "login/codec/tlv/account/KPLoginTLV0x11.h"
#include "login/codec/tlv/account/KPLoginTLV0x12.h"
#include "login/codec/tlv/account/KPLoginTLV0x15.h"
#include "login/codec/tlv/account/KPLoginTLV0x16.h"
#include "login/codec/tlv/account/KPLoginTLV0x17.h"
#include "login/codec/tlv/account/KPLoginTLV0x1e.h"
#include "login/codec/tlv/account/KPLoginTLV0x2.h"
#include "login/codec/tlv/account/KPLoginTLV0x3.h"
#include "login/codec/tlv/account/KPLoginTLV0x4.h"
#include "login/codec/tlv/account/KPLoginTLV0x8.h"
#include "login/codec/tlv/account/KPLoginTLV0xa.h"
#include "login/codec/tlv/account/KPLoginTLV0xe.h"
#include "login/codec/tlv/account/KPLoginTLV0xf.h"
#include "login/codec/tlv/operations/KPLoginTLV0x13.h"
#include "login/codec/tlv/operations/KPLoginTLV0x14.h"
#include "login/codec/tlv/operations/KPLoginTLV0x18.h"
#include "login/codec/tlv/operations/KPLoginTLV0x19.h"
#include "login/codec/tlv/operations/KPLoginTLV0x1a.h"
#include "login/codec/tlv/operations/KPLoginTLV0x1b.h"
#include "login/codec/tlv/operations/KPLoginTLV0x1c.h"
#include "login/codec/tlv/operations/KPLoginTLV0x1d.h"
#include "login/codec/tlv/operations/KPLoginTLV0x20.h"
#include "login/codec/tlv/operations/KPLoginTLV0x21.h"
#include "login/codec/tlv/operations/KPLoginTLV0x22.h"
#include "login/codec/tlv/operations/KPLoginTLV0x24.h"
#include "login/codec/tlv/operations/KPLoginTLV0x26.h"
#include "login/codec/tlv/operations/KPLoginTLV0x32.h"

// Each call returns a new header with every field 0. The caller then fills it from a request state
// or a reply record before encoding.
std::unique_ptr<KPLoginTLVHeader> KPLoginTLVFactory::tlvHeader() { return std::make_unique<KPLoginTLVHeader>(); }

// This switch is the only registry of TLV classes. A class is reachable only when a case here
// names it, so a new TLV class also needs its case, or this keeps answering null for its type.
std::unique_ptr<KPLoginTLVBase> KPLoginTLVFactory::tlvWithType(int16_t type)
{
    // The signed type is compared against small positive labels. Negative values and gaps such as
    // 0x05, 0x23 or 0x25 fall through to default.
    switch (type) {
    case 0x2:
        return std::make_unique<KPLoginTLV0x2>(type);
    case 0x3:
        return std::make_unique<KPLoginTLV0x3>(type);
    case 0x4:
        return std::make_unique<KPLoginTLV0x4>(type);
    case 0x8:
        return std::make_unique<KPLoginTLV0x8>(type);
    case 0xa:
        return std::make_unique<KPLoginTLV0xa>(type);
    case 0xe:
        return std::make_unique<KPLoginTLV0xe>(type);
    case 0xf:
        return std::make_unique<KPLoginTLV0xf>(type);
    case 0x10:
        return std::make_unique<KPLoginTLV0x10>(type);
    case 0x11:
        return std::make_unique<KPLoginTLV0x11>(type);
    case 0x12:
        return std::make_unique<KPLoginTLV0x12>(type);
    case 0x13:
        return std::make_unique<KPLoginTLV0x13>(type);
    case 0x14:
        return std::make_unique<KPLoginTLV0x14>(type);
    case 0x15:
        return std::make_unique<KPLoginTLV0x15>(type);
    case 0x16:
        return std::make_unique<KPLoginTLV0x16>(type);
    case 0x17:
        return std::make_unique<KPLoginTLV0x17>(type);
    case 0x18:
        return std::make_unique<KPLoginTLV0x18>(type);
    case 0x19:
        return std::make_unique<KPLoginTLV0x19>(type);
    case 0x1a:
        return std::make_unique<KPLoginTLV0x1a>(type);
    case 0x1b:
        return std::make_unique<KPLoginTLV0x1b>(type);
    case 0x1c:
        return std::make_unique<KPLoginTLV0x1c>(type);
    case 0x1d:
        return std::make_unique<KPLoginTLV0x1d>(type);
    case 0x1e:
        return std::make_unique<KPLoginTLV0x1e>(type);
    case 0x20:
        return std::make_unique<KPLoginTLV0x20>(type);
    case 0x21:
        return std::make_unique<KPLoginTLV0x21>(type);
    case 0x22:
        return std::make_unique<KPLoginTLV0x22>(type);
    case 0x24:
        return std::make_unique<KPLoginTLV0x24>(type);
    case 0x26:
        return std::make_unique<KPLoginTLV0x26>(type);
    case 0x32:
        return std::make_unique<KPLoginTLV0x32>(type);
    // Null rather than an error: both encoders test for it and append nothing, so an unknown type
    // silently drops out of the frame instead of failing it.
    default:
        return nullptr;
    }
}
