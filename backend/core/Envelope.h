#pragma once

// The reply envelope every service answers with: {"code": ..., "msg": ..., "data": ...}, and the
// back-end's own table of failure codes. Task actions use the catalogue's result codes 0, -4, -5
// and -6; every other failure has a positive code from the table below, so a client (or a test)
// can tell a missing ticket from a bad parameter without reading the message.

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace backend {

enum class ReplyCode : int {
    Ok = 0,
    OrderDeleted = -4,
    AlreadyCompleted = -5,
    AlreadyRejected = -6,
    MissingParameter = 1001,
    InvalidParameter = 1002,
    MalformedRequest = 1003,
    BodyTooLarge = 1004,
    UnsupportedContent = 1005,
    NotSignedIn = 2001,
    TicketUnknown = 2002,
    TicketExpired = 2003,
    AccountMismatch = 2004,
    NotPermitted = 3001,
    UnknownCall = 4004,
    Internal = 5000,
};

// A finished reply: HTTP status, body and content type.
struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json;charset=UTF-8";
    // Further header fields (a redirect's Location, a Set-Cookie), in order.
    std::vector<std::pair<std::string, std::string>> headers;
};

namespace Envelope {

nlohmann::json make(ReplyCode code, const std::string& msg, nlohmann::json data);
HttpReply ok(nlohmann::json data, const std::string& msg = "成功");
HttpReply error(ReplyCode code, const std::string& msg, int httpStatus = 200);
HttpReply fromJson(const nlohmann::json& body, int httpStatus = 200);
// Dumps JSON that may hold text from outside; invalid UTF-8 is replaced, never thrown on.
std::string dump(const nlohmann::json& value);

} // namespace Envelope
} // namespace backend
