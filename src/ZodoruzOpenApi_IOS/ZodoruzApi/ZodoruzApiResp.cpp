/*
 * Builds the application's response to a decoded channel request and carries it through the keyed
 * archive. respFromReq pairs a new response with its request, and the coding pair writes and reads
 * the result code, text and request under fixed keys that must match on both sides.
 */
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiResp.h"

#include "platform/device/NSKeyedUnarchiver.h"
#include "platform/foundation/NSLog.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiReq.h"

std::shared_ptr<ZodoruzApiResp> ZodoruzApiResp::respFromReq(const std::shared_ptr<platform::NSCoding>& req)
{
    // The cast admits ZodoruzApiReq or any subclass; other NSCoding objects, and null, stop here.
    auto request = std::dynamic_pointer_cast<ZodoruzApiReq>(req);
    if (!request) {
        platform::NSLog("ZodoruzApiResp init error: req is not ZodoruzApiReq class or subClass");
        return nullptr;
    }
    std::shared_ptr<ZodoruzApiResp> response(new ZodoruzApiResp());
    response->objReq = std::move(request);
    return response;
}

void ZodoruzApiResp::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    coder.encodeInt32(nRetCode, "nRetCode");
    coder.encodeObject(sRetMsg ? nlohmann::json(*sRetMsg) : nlohmann::json(), "sRetMsg");
    coder.encodeObject(std::static_pointer_cast<const platform::NSCoding>(objReq), "objReq");
}

std::shared_ptr<platform::NSCoding> ZodoruzApiResp::initWithCoder(platform::NSKeyedUnarchiver& coder)
{
    std::shared_ptr<ZodoruzApiResp> response(new ZodoruzApiResp());
    response->nRetCode = coder.decodeInt32ForKey("nRetCode");
    response->sRetMsg = coder.decodeStringForKey("sRetMsg");
    response->objReq = coder.decodeObjectOfClassForKey<ZodoruzApiReq>("objReq");
    return coder.hasFailed() ? nullptr : response;
}
