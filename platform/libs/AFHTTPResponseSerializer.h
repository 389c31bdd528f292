#pragma once

// The HTTP library's plain response serialiser: it hands the body on as the bytes that came, and
// judges the reply by its status code (200 to 299 by default) and, when a set of acceptable
// content types is given, by its MIME type. A rejected reply fails with an error of the domain
// `AFURLResponseSerializationErrorDomain` (code NSURLErrorBadServerResponse, or
// NSURLErrorCannotDecodeContentData for a content type) that carries the body under
// `AFNetworkingOperationFailingURLResponseDataErrorKey` (as text; damaged UTF-8 replaced) and the
// status under `AFNetworkingOperationFailingURLResponseStatusCodeErrorKey`.
//
// Immutable once a session manager uses it; shared freely between threads.

#include "platform/foundation/NSError.h"
#include "platform/net/Forward.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

namespace platform {

inline constexpr char AFURLResponseSerializationErrorDomain[] = "com.alamofire.error.serialization.response";
inline constexpr char AFNetworkingOperationFailingURLResponseDataErrorKey[]
    = "com.alamofire.serialization.response.error.data";
inline constexpr char AFNetworkingOperationFailingURLResponseStatusCodeErrorKey[]
    = "com.alamofire.serialization.response.error.statusCode";
inline constexpr long NSURLErrorCannotDecodeContentData = -1016;

// What a response serialiser makes of one reply: the response object (the body's bytes for the
// plain serialiser, absent when there was no body) and, for a rejected reply, the error.
struct AFSerializedResponse {
    std::optional<std::string> responseObject;
    std::optional<NSError> error;
};

class AFHTTPResponseSerializer {
public:
    static std::shared_ptr<AFHTTPResponseSerializer> serializer();

    virtual ~AFHTTPResponseSerializer() = default;
    AFHTTPResponseSerializer(const AFHTTPResponseSerializer&) = delete;
    AFHTTPResponseSerializer& operator=(const AFHTTPResponseSerializer&) = delete;

    const std::set<long>& acceptableStatusCodes() const { return acceptableStatusCodes_; }
    void setAcceptableStatusCodes(std::set<long> codes) { acceptableStatusCodes_ = std::move(codes); }
    // Null accepts every type.
    const std::optional<std::set<std::string>>& acceptableContentTypes() const { return acceptableContentTypes_; }
    void setAcceptableContentTypes(std::optional<std::set<std::string>> types)
    {
        acceptableContentTypes_ = std::move(types);
    }

    // validateResponse:data:error: — nothing when the reply is acceptable (or is no HTTP reply).
    std::optional<NSError> validateResponse(const std::shared_ptr<NSHTTPURLResponse>& response,
        const std::optional<std::string>& data) const;
    // responseObjectForResponse:data:error: — the bytes, and the validation error if any.
    virtual AFSerializedResponse responseObjectForResponse(const std::shared_ptr<NSHTTPURLResponse>& response,
        const std::optional<std::string>& data) const;

protected:
    AFHTTPResponseSerializer();

private:
    std::set<long> acceptableStatusCodes_;
    std::optional<std::set<std::string>> acceptableContentTypes_;
};

} // namespace platform
