/*
 * Builds the JSON reply envelope and turns it into an HttpReply: ok and error both go through make
 * and then fromJson, which serialises the body with dump.
 */
#include "backend/core/Envelope.h"

namespace backend::Envelope {

nlohmann::json make(ReplyCode code, const std::string& msg, nlohmann::json data)
{
    nlohmann::json body = nlohmann::json::object();
    body["code"] = static_cast<int>(code);
    body["msg"] = msg;
    body["data"] = std::move(data);
    return body;
}

HttpReply ok(nlohmann::json data, const std::string& msg)
{
    return fromJson(make(ReplyCode::Ok, msg, std::move(data)));
}

HttpReply error(ReplyCode code, const std::string& msg, int httpStatus)
{
    // Failures carry null data, and the HTTP status defaults to 200, so the failure is told by the
    // code in the body.
    return fromJson(make(code, msg, nullptr), httpStatus);
}

HttpReply fromJson(const nlohmann::json& body, int httpStatus)
{
    HttpReply reply;
    reply.status = httpStatus;
    reply.body = dump(body);
    return reply;
}

std::string dump(const nlohmann::json& value)
{
    // Compact output that keeps non-ASCII as UTF-8 instead of escaping it; invalid bytes become
    // U+FFFD rather than throwing.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace backend::Envelope
