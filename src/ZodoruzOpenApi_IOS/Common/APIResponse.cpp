#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"

#include <mutex>

#include "platform/device/NSKeyedUnarchiver.h"

void APIResponse::registerForArchiving()
{
    // The unarchivers' table of classes is the program's, like the code it names.
    static std::once_flag once;
    std::call_once(once,
        [] { platform::NSKeyedUnarchiver::registerClass("APIResponse", &APIResponse::initWithCoder); });
}

void APIResponse::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    coder.encodeInt32(detailRetCode, "detailRetCode");
    coder.encodeInt32(retCode, "retCode");
    coder.encodeInt32(seq, "seq");
    coder.encodeObject(errorMsg ? nlohmann::json(*errorMsg) : nlohmann::json(), "errorMsg");
    coder.encodeObject(jsonResponse, "jsonResponse");
    coder.encodeObject(message ? nlohmann::json(*message) : nlohmann::json(), "message");
}

std::shared_ptr<platform::NSCoding> APIResponse::initWithCoder(platform::NSKeyedUnarchiver& coder)
{
    auto response = create();
    response->detailRetCode = coder.decodeInt32ForKey("detailRetCode");
    response->retCode = coder.decodeInt32ForKey("retCode");
    response->seq = coder.decodeInt32ForKey("seq");
    response->errorMsg = coder.decodeStringForKey("errorMsg");
    response->jsonResponse = coder.decodeDictionaryForKey("jsonResponse").value_or(nullptr);
    response->message = coder.decodeStringForKey("message");
    return response;
}

std::shared_ptr<APIResponse> APIResponse::unarchivedResponse(const std::string& data)
{
    registerForArchiving();
    return platform::NSKeyedUnarchiver::unarchivedObjectOfClass<APIResponse>(data, { "APIResponse" }, kMaxArchiveBytes);
}

std::optional<std::string> APIResponse::archivedData() const
{
    // The archiver takes shared objects; a caller may hold this response by value, so it is
    // handed over through a pointer that owns nothing: the archiver is done with it on return.
    std::shared_ptr<const platform::NSCoding> self(std::shared_ptr<void>(), this);
    auto data = platform::NSKeyedArchiver::archivedDataWithRootObject(self);
    if (!data.hasValue())
        return std::nullopt;
    return data.value();
}
