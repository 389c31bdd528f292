/*
 * Checks and applies the reply fields that a scripted fault carries, using one table. Each entry
 * names the JSON key, how the value is checked, the TLV type it adds and a setter on the response
 * record. `read` copies the present fields that pass their check into a new object and stops at
 * the first that fails, writing why. `apply` expects `read`'s output: it calls each setter in
 * table order and moves the entry's TLV type to the end of the list. Because several keys share a
 * TLV, the table order decides where each TLV lands.
 */
#include "backend/account/AccountReplyFields.h"

#include "login/codec/KPLoginBase64.h"

#include <algorithm>

namespace backend::AccountReplyFields {
namespace {

// Text and Base64 are both checked only as strings; Base64 is decoded when it is applied. Integer
// is checked against the entry's range.
enum class FieldKind { Text, Base64, Integer };

// `low` and `high` matter only for Integer entries; `tlv` is the type added to the answer; `set`
// writes a value that `read` has already checked.
struct Field {
    const char* key;
    FieldKind kind;
    int64_t low;
    int64_t high;
    int16_t tlv;
    void (*set)(KPLoginResponseInfo&, const nlohmann::json&);
};

// `get` throws on the wrong JSON type, which is why `read` checks each value before any setter
// sees it.
std::string textOf(const nlohmann::json& value) { return value.get<std::string>(); }
int64_t numberOf(const nlohmann::json& value) { return value.get<int64_t>(); }

// In the order their TLVs go into the answer: 0x1d before 0x21, whose union type must win.
const Field kReplyFields[] = {
    { "errorCode", FieldKind::Integer, INT16_MIN, INT16_MAX, 0x03,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) { i.setErrorCode(static_cast<int16_t>(numberOf(v))); } },
    { "tips", FieldKind::Text, 0, 0, 0x26,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) { i.setTips(textOf(v)); } },
    { "buttionTips", FieldKind::Text, 0, 0, 0x32,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) { i.setButtionTips(textOf(v)); } },
    { "type", FieldKind::Integer, 0, 255, 0x22,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) { i.setType(static_cast<uint8_t>(numberOf(v))); } },
    { "token", FieldKind::Text, 0, 0, 0x11,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) {
            // The token's bytes are the text's bytes as they stand, not decoded.
            const std::string text = textOf(v);
            i.setToken(KPLoginBytes(text.begin(), text.end()));
        } },
    { "welcomeUrl", FieldKind::Text, 0, 0, 0x1e,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) { i.setWelcomeUrl(textOf(v)); } },
    { "accessToken", FieldKind::Text, 0, 0, 0x1d,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) { i.setAccessToken(textOf(v)); } },
    { "expireTime", FieldKind::Integer, INT32_MIN, INT32_MAX, 0x1d,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) { i.setExpireTime(static_cast<int32_t>(numberOf(v))); } },
    { "refreshToken", FieldKind::Text, 0, 0, 0x1d,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) { i.setRefreshToken(textOf(v)); } },
    { "openID", FieldKind::Text, 0, 0, 0x1d,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) { i.setOpenID(textOf(v)); } },
    { "scope", FieldKind::Text, 0, 0, 0x1d,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) { i.setScope(textOf(v)); } },
    { "userInfo", FieldKind::Text, 0, 0, 0x21,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) { i.setUserInfo(textOf(v)); } },
    { "unionType", FieldKind::Integer, INT8_MIN, INT8_MAX, 0x21,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) { i.setUnionType(static_cast<int32_t>(numberOf(v))); } },
    { "encryptKey", FieldKind::Text, 0, 0, 0x0f,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) { i.setEncryptKey(textOf(v)); } },
    { "picData", FieldKind::Base64, 0, 0, 0x0f,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) {
            // Only this field is turned from Base64 text into bytes; `read` checked only that it
            // is a string.
            i.setPicData(KPLoginBase64::dataFromBase64String(textOf(v)));
        } },
    { "messagePwdExpireTime", FieldKind::Integer, INT32_MIN, INT32_MAX, 0x1b,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) {
            i.setMessagePwdExpireTime(static_cast<int32_t>(numberOf(v)));
        } },
    { "limitTime", FieldKind::Integer, INT32_MIN, INT32_MAX, 0x15,
        [](KPLoginResponseInfo& i, const nlohmann::json& v) { i.setLimitTime(static_cast<int32_t>(numberOf(v))); } },
};

} // namespace

std::optional<nlohmann::json> read(const nlohmann::json& fault, std::string& why)
{
    nlohmann::json fields = nlohmann::json::object();
    for (const Field& field : kReplyFields) {
        const auto found = fault.find(field.key);
        if (found == fault.end())
            continue;
        // Examples: "type": 300 fails the 0-255 range, "type": 3.0 fails as not an integer, and
        // "unionType": -128 fits.
        const bool fits = field.kind == FieldKind::Integer
            ? found->is_number_integer() && found->get<int64_t>() >= field.low && found->get<int64_t>() <= field.high
            : found->is_string();
        if (!fits) {
            // For example: "type must be a whole number from 0 to 255". Fields checked earlier are
            // dropped with the rest.
            why = std::string(field.key)
                + (field.kind == FieldKind::Integer ? " must be a whole number from " + std::to_string(field.low)
                            + " to " + std::to_string(field.high)
                                                    : " must be text");
            return std::nullopt;
        }
        // Values are copied unchanged; keys that are not in the table are ignored.
        fields[field.key] = *found;
    }
    return fields;
}

void apply(const nlohmann::json& fields, KPLoginResponseInfo& info, std::vector<int16_t>& types)
{
    // The loop walks the table, not `fields`, so setters and TLVs follow table order whatever
    // order the JSON holds.
    for (const Field& field : kReplyFields) {
        const auto found = fields.find(field.key);
        if (found == fields.end())
            continue;
        field.set(info, *found);
        // A TLV that the answer already carries is moved behind the ones set before it, so that
        // 0x21 still follows 0x1d.
        std::erase(types, field.tlv);
        // Example: with types {0x21, 0x1d}, accessToken makes them {0x21, 0x1d}, and then
        // unionType makes them {0x1d, 0x21}.
        types.push_back(field.tlv);
    }
}

} // namespace backend::AccountReplyFields
