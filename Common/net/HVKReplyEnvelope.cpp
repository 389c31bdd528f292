/*
 * Reads the common reply envelope from an optional decoded reply. `isSuccess` accepts a `code`
 * that is numeric zero or a text spelling zero. `code`, `message` and `dataDictionary` read the
 * `code`, `msg` and `data` keys through YRSafeCategory. `gatewayPayload` decodes a gateway reply's
 * `data`, which is JSON held as text. Every reader answers nothing, or false, for an absent reply.
 */
#include "Common/net/HVKReplyEnvelope.h"

#include <cctype>

#include "Common/categories/YRSafeCategory.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSNumber.h"

namespace {

// " 0", "00", "-0": a text the platform reads as 0 because it is zero, not because it holds no
// number at all.
bool isZeroText(const std::string& text)
{
    // Trace for " -00 ": the first non-blank is at 1, the sign moves it to 2, the zeros end at 4,
    // and only a blank follows, so true. A blank or empty text is false.
    std::size_t position = text.find_first_not_of(" \t");
    if (position == std::string::npos)
        return false;
    if (text[position] == '+' || text[position] == '-')
        ++position;
    const std::size_t digitsEnd = text.find_first_not_of('0', position);
    // No zero right after the sign, as in "+", "5" or "-1", means false.
    if (digitsEnd == position)
        return false;
    // Anything but blanks after the zeros fails, so "0.0" and "0x" are false.
    return digitsEnd == std::string::npos || text.find_first_not_of(" \t", digitsEnd) == std::string::npos;
}

} // namespace

bool HVKReplyEnvelope::isSuccess(const std::optional<nlohmann::json>& reply)
{
    if (!reply || !reply->is_object())
        return false;
    const auto found = reply->find("code");
    if (found == reply->end())
        return false;
    const nlohmann::json& code = *found;
    // Compared as a double, so 0, 0.0 and -0 all count as success and 1 does not.
    if (code.is_number())
        return platform::NSNumber::doubleValue(code) == 0.0;
    if (code.is_string())
        return isZeroText(code.get_ref<const std::string&>());
    // Booleans, null, arrays and objects never count as success.
    return false;
}

std::optional<long> HVKReplyEnvelope::code(const std::optional<nlohmann::json>& reply)
{
    if (!reply)
        return std::nullopt;
    const auto text = YRSafeCategory::stringForKeySafe(*reply, "code");
    if (!text)
        return std::nullopt;
    // The code is read as text and then converted, so a missing or non-convertible code gives
    // nothing.
    return YRSafeCategory::integerValueSafe(*text);
}

std::optional<std::string> HVKReplyEnvelope::message(const std::optional<nlohmann::json>& reply)
{
    return reply ? YRSafeCategory::stringForKeySafe(*reply, "msg") : std::nullopt;
}

std::optional<nlohmann::json> HVKReplyEnvelope::dataDictionary(const std::optional<nlohmann::json>& reply)
{
    return reply ? YRSafeCategory::dictionaryForKeySafe(*reply, "data") : std::nullopt;
}

std::optional<nlohmann::json> HVKReplyEnvelope::gatewayPayload(const std::optional<nlohmann::json>& reply)
{
    if (!reply || !reply->is_object())
        return std::nullopt;
    const auto data = reply->find("data");
    // `data` must be a text here; an object `data` yields nothing, unlike dataDictionary.
    if (data == reply->end() || !data->is_string())
        return std::nullopt;
    // Decoded with mutable containers; a text that is not valid JSON gives nothing.
    auto decoded = platform::NSJSONSerialization::JSONObjectWithData(data->get_ref<const std::string&>(),
        platform::NSJSONReadingMutableContainers);
    if (!decoded.hasValue())
        return std::nullopt;
    return std::move(decoded).value();
}
