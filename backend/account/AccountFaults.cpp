#include "backend/account/AccountFaults.h"

#include "backend/account/AccountReplyFields.h"

#include <chrono>

namespace backend {
namespace {

struct KindName {
    AccountFaultKind kind;
    const char* name;
};

constexpr KindName kKindNames[] = {
    { AccountFaultKind::None, "none" },
    { AccountFaultKind::EmptyOverHttps, "emptyOverHttps" },
    { AccountFaultKind::Empty, "empty" },
    { AccountFaultKind::WrongSeq, "wrongSeq" },
    { AccountFaultKind::RefusedTlv, "refusedTlv" },
    { AccountFaultKind::GarbageBase64, "garbageBase64" },
    { AccountFaultKind::Truncated, "truncated" },
};

// An integer member within bounds: nothing when absent, false when present but not fitting.
bool readInteger(const nlohmann::json& value, const char* key, int64_t low, int64_t high, std::optional<int64_t>& out)
{
    const auto found = value.find(key);
    if (found == value.end())
        return true;
    if (!found->is_number_integer())
        return false;
    const int64_t number = found->get<int64_t>();
    if (number < low || number > high)
        return false;
    out = number;
    return true;
}

} // namespace

const char* accountFaultKindName(AccountFaultKind kind)
{
    for (const auto& entry : kKindNames)
        if (entry.kind == kind)
            return entry.name;
    return "none";
}

bool AccountFault::matches(int16_t main, int16_t sub) const
{
    return (!mainCmd || *mainCmd == main) && (!subCmd || *subCmd == sub);
}

bool AccountFault::appliesTo(AccountTransport transport) const
{
    return kind != AccountFaultKind::EmptyOverHttps || transport == AccountTransport::Https;
}

nlohmann::json AccountFault::toJson() const
{
    nlohmann::json j = { { "id", id }, { "fault", accountFaultKindName(kind) }, { "delayMs", delayMs },
        { "hold", hold }, { "remaining", remaining } };
    if (mainCmd)
        j["mainCmd"] = *mainCmd;
    if (subCmd)
        j["subCmd"] = *subCmd;
    if (status)
        j["status"] = *status;
    if (errorMessage)
        j["errorMessage"] = *errorMessage;
    if (httpStatus)
        j["httpStatus"] = *httpStatus;
    if (!replyFields.empty())
        j["replyFields"] = replyFields;
    return j;
}

std::optional<AccountFault> AccountFault::fromJson(const nlohmann::json& value, std::string& why)
{
    if (!value.is_object()) {
        why = "a fault is a JSON object";
        return std::nullopt;
    }
    AccountFault fault;
    std::optional<int64_t> number;
    if (!readInteger(value, "mainCmd", INT16_MIN, INT16_MAX, number)) {
        why = "mainCmd must be a 16-bit integer";
        return std::nullopt;
    }
    if (number)
        fault.mainCmd = static_cast<int16_t>(*number);
    number.reset();
    if (!readInteger(value, "subCmd", INT16_MIN, INT16_MAX, number)) {
        why = "subCmd must be a 16-bit integer";
        return std::nullopt;
    }
    if (number)
        fault.subCmd = static_cast<int16_t>(*number);
    number.reset();
    if (!readInteger(value, "status", 0, 255, number)) {
        why = "status must be 0 to 255";
        return std::nullopt;
    }
    if (number)
        fault.status = static_cast<uint8_t>(*number);
    number.reset();
    if (!readInteger(value, "httpStatus", 100, 599, number)) {
        why = "httpStatus must be an HTTP status";
        return std::nullopt;
    }
    if (number)
        fault.httpStatus = static_cast<int>(*number);
    number.reset();
    if (!readInteger(value, "delayMs", 0, AccountFaults::kMaxDelayMs, number)) {
        why = "delayMs must be 0 to 120000";
        return std::nullopt;
    }
    fault.delayMs = number.value_or(0);
    number.reset();
    if (const auto hold = value.find("hold"); hold != value.end()) {
        if (!hold->is_boolean()) {
            why = "hold must be true or false";
            return std::nullopt;
        }
        fault.hold = hold->get<bool>();
    }
    if (!readInteger(value, "times", -1, INT32_MAX, number) || number == int64_t { 0 }) {
        why = "times must be -1 (until removed) or a positive count";
        return std::nullopt;
    }
    fault.remaining = number.value_or(1);
    if (const auto text = value.find("errorMessage"); text != value.end()) {
        if (!text->is_string()) {
            why = "errorMessage must be text";
            return std::nullopt;
        }
        fault.errorMessage = text->get<std::string>();
    }
    if (const auto kind = value.find("fault"); kind != value.end()) {
        if (!kind->is_string()) {
            why = "fault must be text";
            return std::nullopt;
        }
        bool known = false;
        for (const auto& entry : kKindNames) {
            if (kind->get<std::string>() == entry.name) {
                fault.kind = entry.kind;
                known = true;
            }
        }
        if (!known) {
            why = "unknown fault: " + kind->get<std::string>();
            return std::nullopt;
        }
    }
    auto fields = AccountReplyFields::read(value, why);
    if (!fields)
        return std::nullopt;
    fault.replyFields = std::move(*fields);
    if (fault.kind == AccountFaultKind::None && !fault.status && !fault.httpStatus && fault.delayMs == 0 && !fault.hold
        && fault.replyFields.empty()) {
        why = "a fault needs fault, status, httpStatus, delayMs, hold or reply fields";
        return std::nullopt;
    }
    return fault;
}

std::optional<AccountFault> AccountFaults::take(int16_t mainCmd, int16_t subCmd, AccountTransport transport)
{
    return takeFirst(
        [&](const AccountFault& fault) { return fault.matches(mainCmd, subCmd) && fault.appliesTo(transport); });
}

} // namespace backend
