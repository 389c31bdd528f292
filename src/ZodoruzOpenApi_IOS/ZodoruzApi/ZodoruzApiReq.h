#pragma once

// A request that Orchard or KW sends the application over the channel: its kind, the platform it
// came from (0 KW, 1 Orchard), the sender's SDK version and number, and a list of message objects.
// The library never builds one: requests exist only as decoded from an incoming archive, so the
// two building operations give nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/device/NSKeyedArchiver.h"

namespace platform {
class NSKeyedUnarchiver;
} // namespace platform

class ZodoruzApiReq : public platform::NSCoding {
public:
    // +[ZodoruzApiReq reqFromSeq:type:] and -[ZodoruzApiReq initWithData:type:]: nothing.
    static std::shared_ptr<ZodoruzApiReq> reqFromSeq(std::int32_t seq, std::int32_t type);
    static std::shared_ptr<ZodoruzApiReq> initWithData(const std::optional<std::string>& data, std::int32_t type);

    std::int32_t nMessageType() const { return nMessageType_; }
    std::int32_t nPlatform() const { return nPlatform_; }
    std::int32_t nSdkVersion() const { return nSdkVersion_; }
    std::int32_t nSeq() const { return nSeq_; }

    // Message objects, and whatever else an archive put in the list (which the checks skip).
    std::vector<std::shared_ptr<platform::NSCoding>> arrMessage;
    std::optional<std::string> sAppID;
    std::optional<std::string> sDescription;

    // NSCoding
    std::string classNameForKeyedArchiver() const override { return "ZodoruzApiReq"; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;
    static std::shared_ptr<platform::NSCoding> initWithCoder(platform::NSKeyedUnarchiver& coder);

private:
    ZodoruzApiReq() = default;

    std::int32_t nMessageType_ = 0;
    std::int32_t nPlatform_ = 0;
    std::int32_t nSdkVersion_ = 0;
    std::int32_t nSeq_ = 0;
};
