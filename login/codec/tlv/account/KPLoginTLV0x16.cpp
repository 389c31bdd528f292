/*
 * Only construction is defined; the app id lives on the object through its accessors.
 */
#include "login/codec/tlv/account/KPLoginTLV0x16.h"

KPLoginTLV0x16::KPLoginTLV0x16(int16_t type)
    : KPLoginTLVBase(type)
{
}
