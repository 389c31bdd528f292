#pragma once

// The one reader of the services' reply envelope {"code", "msg", "data"} for the screens.
//
// The network manager hands a screen (nothing, no error) for a body that is not JSON, and the safe
// accessors read a missing or null `code` as 0, so reading `code` directly makes a failed transfer
// look like success. `isSuccess` answers true only for a JSON object whose `code` is present and
// reads 0: the number 0 or a text holding only a zero number ("0", " 00"). A screen that changes
// stored data on a reply asks this first.
//
//   if (!HVKReplyEnvelope::isSuccess(reply))
//       return CFunction::showMessage(HVKReplyEnvelope::message(reply).value_or("网络错误"));
//   auto payload = HVKReplyEnvelope::gatewayPayload(*reply);   // gateway calls
//
// Stateless; any thread.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class HVKReplyEnvelope {
public:
    HVKReplyEnvelope() = delete;

    static bool isSuccess(const std::optional<nlohmann::json>& reply);
    // `code` read as the screens read it (through its text, then as an integer); nothing when the
    // reply is not an object or has no usable `code`.
    static std::optional<long> code(const std::optional<nlohmann::json>& reply);
    // `msg` when it is a text or a number.
    static std::optional<std::string> message(const std::optional<nlohmann::json>& reply);
    // `data` when it is an object (form calls).
    static std::optional<nlohmann::json> dataDictionary(const std::optional<nlohmann::json>& reply);
    // A gateway reply's `data`: a JSON text decoded a second time; nothing when it is not a text or
    // does not hold JSON.
    static std::optional<nlohmann::json> gatewayPayload(const std::optional<nlohmann::json>& reply);
};
