/*
 * Holds the static table of command types and derives each request's TLV list from it. Lookups
 * scan the table by serviceType and return a pointer into the function-local static, which lives
 * for the rest of the program. tlvTypesForServiceType copies a row's list and may append the
 * captcha TLV, and pushTLVs feeds that list to an encoder. isPushOrder checks a received list
 * against the same rule.
 */
#include "login/codec/tlv/KPLoginTLVPushOrder.h"

#include <algorithm>

#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVEncoder.h"

namespace {

using Command = KPLoginTLVPushOrder::Command;

const std::vector<Command>& commandTable()
{
    // Each row holds serviceType, mainCmd, subCmd, class name, TLV types in push order, and
    // whether 0x12 may follow. Types 36 to 38 share the pair (2, 6), so a command pair alone does
    // not pick a row; serviceType does.
    static const std::vector<Command> table = {
        { 1, 0, 1, "KPLoginService0x0x1", { 0x04, 0x08, 0x10, 0x13, 0x18 }, false },
        { 2, 0, 2, "KPLoginService0x0x2", { 0x04, 0x08, 0x10, 0x14, 0x18 }, false },
        { 36, 2, 6, "KPLoginService0x2x4", { 0x02, 0x04, 0x08 }, true },
        { 37, 2, 6, "KPLoginService0x2x5", { 0x02, 0x04, 0x08 }, true },
        { 38, 2, 6, "KPLoginService0x2x6", { 0x02, 0x04, 0x08 }, true },
        { 39, 2, 7, "KPLoginService0x2x7", { 0x08, 0x12 }, false },
        { 40, 2, 7, "KPLoginService0x2x8", { 0x08, 0x12 }, false },
        { 41, 2, 9, "KPLoginService0x2x9", { 0x10, 0x08, 0x0a, 0x17 }, false },
        { 50, 3, 2, "KPLoginService0x3x2", { 0x10, 0x08, 0x0a }, false },
        { 51, 3, 3, "KPLoginService0x3x3", { 0x10, 0x08, 0x0a }, false },
        { 65, 4, 1, "KPLoginService0x4x1", { 0x04, 0x08, 0x19 }, false },
        { 66, 4, 2, "KPLoginService0x4x2", { 0x04, 0x08, 0x19, 0x1a }, false },
        { 67, 4, 3, "KPLoginService0x4x3", { 0x04, 0x08, 0x19 }, true },
        { 68, 4, 4, "KPLoginService0x4x4", { 0x04, 0x08, 0x19 }, false },
        { 69, 4, 5, "KPLoginService0x4x5", { 0x04, 0x08, 0x19, 0x1a }, false },
        { 70, 4, 6, "KPLoginService0x4x6", { 0x04, 0x08, 0x19, 0x1a }, false },
        { 71, 4, 7, "KPLoginService0x4x7", { 0x04, 0x08, 0x19 }, false },
        { 72, 4, 8, "KPLoginService0x4x8", { 0x04, 0x08 }, false },
        { 81, 5, 1, "KPLoginService0x5x1", { 0x04, 0x08, 0x1c }, false },
        { 84, 5, 4, "KPLoginService0x5x4", { 0x11 }, false },
        { 87, 5, 7, "KPLoginService0x5x7", { 0x04, 0x08, 0x20 }, false },
        { 88, 5, 8, "KPLoginService0x5x8", { 0x04, 0x08, 0x1c }, false },
        { 89, 5, 9, "KPLoginService0x5x9", { 0x04, 0x08, 0x20 }, false },
        { 96, 7, 3, "KPLoginService0x7x3", { 0x04, 0x08, 0x24 }, false },
        { 97, 7, 4, "KPLoginService0x7x4", { 0x04, 0x08, 0x0a, 0x10, 0x24 }, false },
        { 98, 2, 12, "KPLoginService0x2xc", { 0x11 }, false },
        { 99, 7, 6, "KPLoginService0x7x6", { 0x04, 0x08, 0x24 }, false },
    };
    return table;
}

} // namespace

std::span<const KPLoginTLVPushOrder::Command> KPLoginTLVPushOrder::commands() { return commandTable(); }

const KPLoginTLVPushOrder::Command* KPLoginTLVPushOrder::commandForServiceType(int32_t serviceType)
{
    for (const Command& command : commandTable()) {
        if (command.serviceType == serviceType)
            return &command;
    }
    return nullptr;
}

std::vector<int16_t> KPLoginTLVPushOrder::tlvTypesForServiceType(int32_t serviceType, const KPLoginTLVInfo& tlvInfo)
{
    const Command* command = commandForServiceType(serviceType);
    if (!command)
        return {};
    // A copy, so appending 0x12 never alters the shared table row.
    std::vector<int16_t> types = command->tlvTypes;
    // An absent key and an empty key both leave 0x12 off. For type 36 with a key, the list becomes
    // 0x02, 0x04, 0x08, 0x12.
    if (command->appendsCaptchaKey && tlvInfo.encryptKey() && !tlvInfo.encryptKey()->empty())
        types.push_back(kCaptchaKeyTLV);
    return types;
}

void KPLoginTLVPushOrder::pushTLVs(int32_t serviceType, KPLoginTLVEncoder& encoder)
{
    static const KPLoginTLVInfo empty;
    // Same fallback as the encoder's own: a null state yields a default record, so only the base
    // list is pushed.
    const KPLoginTLVInfo& tlvInfo = encoder.tlvInfo() ? *encoder.tlvInfo() : empty;
    for (int16_t type : tlvTypesForServiceType(serviceType, tlvInfo))
        encoder.pushTLV(type);
}

bool KPLoginTLVPushOrder::isPushOrder(int32_t serviceType, std::span<const int16_t> tlvTypes)
{
    const Command* command = commandForServiceType(serviceType);
    if (!command)
        return false;
    const std::vector<int16_t>& base = command->tlvTypes;
    // An exact match with the base list passes for every command, including those that may append
    // 0x12 but did not.
    if (std::ranges::equal(tlvTypes, base))
        return true;
    // Otherwise only the base list plus one trailing 0x12 passes, and only for rows flagged
    // appendsCaptchaKey. For type 67, 0x04 0x08 0x19 0x12 passes, but a doubled 0x12 or one placed
    // in front does not.
    return command->appendsCaptchaKey && tlvTypes.size() == base.size() + 1
        && std::equal(base.begin(), base.end(), tlvTypes.begin()) && tlvTypes.back() == kCaptchaKeyTLV;
}
