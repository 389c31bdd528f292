#pragma once

// Scripted faults of the account service, per command, set through the control port so that the
// login library's handling of a broken service can be seen end to end. A fault names a command
// pair (either half may be left out to match any), how many requests it hits (-1: until removed),
// and what it does to the answer:
//
//   status / errorMessage  answer with this status byte (a refusal carrying the text in TLV 0x03;
//                          status 0 runs the command and answers success)
//   httpStatus             the HTTP status of an otherwise normal answer
//   delayMs                wait before answering (at most 120 s)
//   hold                   wait until the fault is released through the control port
//   reply fields           answer fields set whatever the command answered: errorCode, tips,
//                          buttionTips, type, token, welcomeUrl, the token set, userInfo,
//                          unionType, encryptKey, picData, messagePwdExpireTime, limitTime
//                          (AccountReplyFields)
//   fault                  "emptyOverHttps": an empty body when the request came over HTTPS, the
//                                            normal answer over HTTP (a hit is counted only over
//                                            HTTPS)
//                          "empty": an empty body on either transport
//                          "wrongSeq": the header echoes another sequence number
//                          "refusedTlv": the answer carries a TLV type that clients refuse (0x24)
//                          "garbageBase64": a body that is no Base64 of a ciphertext
//                          "truncated": the frame is cut inside its last TLV before enciphering
//
// Refused connections are not per command (the command is inside the enciphered body): the
// account role closes its HTTPS listener for that (AccountRole). Thread-safe.

#include "backend/control/ScriptedFaults.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backend {

enum class AccountTransport { Http, Https };

enum class AccountFaultKind { None, EmptyOverHttps, Empty, WrongSeq, RefusedTlv, GarbageBase64, Truncated };

struct AccountFault {
    int64_t id = 0;
    std::optional<int16_t> mainCmd;
    std::optional<int16_t> subCmd;
    std::optional<uint8_t> status;
    std::optional<std::string> errorMessage;
    std::optional<int> httpStatus;
    AccountFaultKind kind = AccountFaultKind::None;
    int64_t delayMs = 0;
    bool hold = false;
    int64_t remaining = -1;
    // Checked reply fields (AccountReplyFields); an empty object sets none.
    nlohmann::json replyFields = nlohmann::json::object();

    bool matches(int16_t main, int16_t sub) const;
    // Whether it changes an answer that travels over `transport`.
    bool appliesTo(AccountTransport transport) const;
    nlohmann::json toJson() const;
    // Reads a fault from the control port's JSON; nothing, with the reason, when it is not one.
    static std::optional<AccountFault> fromJson(const nlohmann::json& value, std::string& why);
};

class AccountFaults : public ScriptedFaults<AccountFault> {
public:
    // The first fault for this command that applies to the transport, counting the hit.
    std::optional<AccountFault> take(int16_t mainCmd, int16_t subCmd, AccountTransport transport);
};

const char* accountFaultKindName(AccountFaultKind kind);

} // namespace backend
