#pragma once

// What one HTTP request of the KW library tells its delegate, on the main run loop. Every
// method is optional.

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/NSError.h"

namespace platform {
class NSHTTPURLResponse;
} // namespace platform

class ZodoruzRequest;

class ZodoruzRequestDelegate {
public:
    virtual ~ZodoruzRequestDelegate() = default;
    virtual void requestLoading(ZodoruzRequest&) { }
    virtual void requestDidReceiveResponse(ZodoruzRequest&, const std::shared_ptr<platform::NSHTTPURLResponse>&) { }
    virtual void requestDidLoadRawResponse(ZodoruzRequest&, const std::string& /*data*/) { }
    // `result` is a dictionary or an array, or null when the body decoded to neither.
    virtual void requestDidLoad(ZodoruzRequest&, const nlohmann::json& /*result*/, const std::string& /*data*/) { }
    virtual void requestDidFailWithError(ZodoruzRequest&, const platform::NSError&) { }
    virtual void requestDidSendBodyData(ZodoruzRequest&, std::int32_t /*bytesWritten*/,
        std::int32_t /*totalBytesWritten*/, std::int32_t /*totalBytesExpectedToWrite*/)
    {
    }
    virtual void requestDidWriteData(ZodoruzRequest&, std::int64_t /*bytesWritten*/, std::int64_t /*totalBytesWritten*/,
        std::int64_t /*expectedTotalBytes*/)
    {
    }
};
