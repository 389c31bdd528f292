#pragma once

// The application's answer to a channel request: a result code, a text and the request answered.
// The library sends one to Orchard when the application declines a request.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/device/NSKeyedArchiver.h"

namespace platform {
class NSKeyedUnarchiver;
} // namespace platform

class ZodoruzApiReq;

class ZodoruzApiResp : public platform::NSCoding {
public:
    // +[ZodoruzApiResp respFromReq:]: a response with code 0 to the request. Anything that is not a
    // request makes nothing and logs "ZodoruzApiResp init error: req is not ZodoruzApiReq class or
    // subClass" (the design raises an exception there; here no exception crosses the library).
    static std::shared_ptr<ZodoruzApiResp> respFromReq(const std::shared_ptr<platform::NSCoding>& req);

    std::int32_t nRetCode = 0;
    std::optional<std::string> sRetMsg;
    std::shared_ptr<ZodoruzApiReq> objReq;

    // NSCoding
    std::string classNameForKeyedArchiver() const override { return "ZodoruzApiResp"; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;
    static std::shared_ptr<platform::NSCoding> initWithCoder(platform::NSKeyedUnarchiver& coder);

private:
    ZodoruzApiResp() = default;
};
