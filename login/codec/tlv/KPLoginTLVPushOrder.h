#pragma once

// The TLVs that each command type pushes, in order, with its wire command pair. The engine's
// command classes push from here; the account service's side checks a request against it.
//
// The password logins (types 36, 37, 38) and the phone check (type 67) end with TLV 0x12 only
// when the request state's captcha key has a non-zero length at the time of pushing. The login
// report (type 1) travels with the command pair of the request that it reports; the table holds
// (0, 1) for it only as the class's name.

#include <cstdint>
#include <span>
#include <vector>

#include "login/codec/Forward.h"

class KPLoginTLVPushOrder {
public:
    struct Command {
        int32_t serviceType;
        int16_t mainCmd;
        int16_t subCmd;
        const char* className;
        std::vector<int16_t> tlvTypes;
        // True when 0x12 follows tlvTypes whenever the captcha key is present and non-empty.
        bool appendsCaptchaKey;
    };

    KPLoginTLVPushOrder() = delete;

    // Every command type, the two reports included, in ascending order.
    static std::span<const Command> commands();
    static const Command* commandForServiceType(int32_t serviceType);

    // The types that a request of serviceType pushes from this request state; empty for an
    // unknown type.
    static std::vector<int16_t> tlvTypesForServiceType(int32_t serviceType, const KPLoginTLVInfo& tlvInfo);
    // Pushes them into the encoder, in order, from its request state.
    static void pushTLVs(int32_t serviceType, KPLoginTLVEncoder& encoder);
    // True when tlvTypes is the push order of serviceType, with or without the captcha TLV where
    // the command may append it.
    static bool isPushOrder(int32_t serviceType, std::span<const int16_t> tlvTypes);

    static constexpr int16_t kCaptchaKeyTLV = 0x12;
};
