/*
 * Turns one client line into a PushLine: it strips a trailing carriage return, rejects empty or
 * non-UTF-8 text, removes the comma after the opening brace, parses JSON, copies the string fields
 * and classifies the line by socketOptType. Each rejection returns kind Invalid with a reason.
 */
#include "backend/push/PushLineParser.h"

#include "backend/core/FormDecoding.h"

namespace backend {
namespace {

PushLine invalid(std::string reason)
{
    PushLine line;
    line.reason = std::move(reason);
    return line;
}

} // namespace

PushLine PushLineParser::parse(std::string text)
{
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (text.empty())
        return invalid("empty line");
    if (!FormDecoding::isValidUtf8(text))
        return invalid("not UTF-8");
    // Only a comma directly after the brace at the start is removed, so {,"a":1} becomes {"a":1};
    // a comma elsewhere stays and fails to parse.
    if (text.rfind("{,", 0) == 0)
        text.erase(1, 1);
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return invalid("not a JSON object");

    PushLine line;
    line.fields = json;
    const auto textField = [&](const char* key) -> std::string {
        return json.contains(key) && json[key].is_string() ? json[key].get<std::string>() : std::string {};
    };
    line.registerId = textField("registerId");
    line.registerAppId = textField("registerAppId");
    line.os = textField("os");
    line.deviceId = textField("deviceId");
    const std::string type = textField("socketOptType");
    if (line.registerId.empty())
        return invalid("registerId missing");
    if (line.registerAppId != kPushAppId)
        return invalid("unknown registerAppId");
    if (type == "1")
        line.kind = PushLine::Kind::Register;
    else if (type == "3")
        line.kind = PushLine::Kind::Heartbeat;
    else
        return invalid("unknown socketOptType");
    return line;
}

} // namespace backend
