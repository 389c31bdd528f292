/*
 * Archives a request under fixed keys and reads it back under the same keys, so the two sides must
 * change together. The sequence and data constructors return nothing, which leaves initWithCoder
 * as the one path here that yields a request.
 */
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiReq.h"

#include "platform/device/NSKeyedUnarchiver.h"

std::shared_ptr<ZodoruzApiReq> ZodoruzApiReq::reqFromSeq(std::int32_t, std::int32_t) { return nullptr; }

std::shared_ptr<ZodoruzApiReq> ZodoruzApiReq::initWithData(const std::optional<std::string>&, std::int32_t)
{
    return nullptr;
}

void ZodoruzApiReq::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    coder.encodeInt32(nMessageType_, "nMessageType");
    coder.encodeInt32(nPlatform_, "nPlatform");
    coder.encodeInt32(nSdkVersion_, "nSdkVersion");
    coder.encodeInt32(nSeq_, "nSeq");
    std::vector<std::shared_ptr<const platform::NSCoding>> messages(arrMessage.begin(), arrMessage.end());
    coder.encodeObjects(messages, "arrMessage");
    // An absent app ID or description is archived as a JSON null.
    coder.encodeObject(sAppID ? nlohmann::json(*sAppID) : nlohmann::json(), "sAppID");
    coder.encodeObject(sDescription ? nlohmann::json(*sDescription) : nlohmann::json(), "description");
}

std::shared_ptr<platform::NSCoding> ZodoruzApiReq::initWithCoder(platform::NSKeyedUnarchiver& coder)
{
    std::shared_ptr<ZodoruzApiReq> req(new ZodoruzApiReq());
    req->nMessageType_ = coder.decodeInt32ForKey("nMessageType");
    req->nPlatform_ = coder.decodeInt32ForKey("nPlatform");
    req->nSdkVersion_ = coder.decodeInt32ForKey("nSdkVersion");
    req->nSeq_ = coder.decodeInt32ForKey("nSeq");
    // When the message array does not decode, arrMessage keeps its default.
    if (auto messages = coder.decodeObjectsOfClassForKey<platform::NSCoding>("arrMessage"))
        req->arrMessage = std::move(*messages);
    req->sAppID = coder.decodeStringForKey("sAppID");
    req->sDescription = coder.decodeStringForKey("description");
    // Any decoding failure discards the partly filled request and returns null.
    return coder.hasFailed() ? nullptr : req;
}
