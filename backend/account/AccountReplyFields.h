#pragma once

// The answer fields that a scripted fault of the account service may set (AccountFaults), so that
// every row of the clients' status tables can be answered on demand: each field is written into
// the reply record and its TLV added to the answer (once, in the order of the table below),
// whatever the command would have answered.
//
//   errorCode (16-bit) 0x03; tips 0x26; buttionTips 0x32; type (0-255) 0x22; token (text) 0x11;
//   welcomeUrl 0x1e; accessToken, expireTime (32-bit), refreshToken, openID, scope 0x1d;
//   userInfo, unionType (-128-127) 0x21; encryptKey, picData (Base64) 0x0f;
//   messagePwdExpireTime (32-bit) 0x1b; limitTime (32-bit) 0x15

#include "login/codec/KPLoginResponseInfo.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backend::AccountReplyFields {

// The fields of a fault's JSON that are reply fields, checked; nothing, with the reason, when one
// has the wrong type or range. An object without any gives an empty object.
std::optional<nlohmann::json> read(const nlohmann::json& fault, std::string& why);
// Writes `fields` (as `read` answered them) into the record and adds their TLV types.
void apply(const nlohmann::json& fields, KPLoginResponseInfo& info, std::vector<int16_t>& types);

} // namespace backend::AccountReplyFields
