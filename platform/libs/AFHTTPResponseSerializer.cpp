#include "platform/libs/AFHTTPResponseSerializer.h"

#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/Utf8.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLError.h"

namespace platform {

namespace {

// The body as a JSON text value: error information is JSON, which holds only valid UTF-8.
std::string bodyAsText(const std::string& data) { return detail::repairedUtf8(data); }

const char* statusText(long statusCode)
{
    switch (statusCode) {
    case 400:
        return "bad request";
    case 401:
        return "unauthorized";
    case 403:
        return "forbidden";
    case 404:
        return "not found";
    case 413:
        return "request too large";
    case 415:
        return "unsupported media type";
    case 500:
        return "internal server error";
    case 502:
        return "bad gateway";
    case 503:
        return "service unavailable";
    case 504:
        return "gateway timed out";
    default:
        return statusCode >= 500 ? "server error" : statusCode >= 400 ? "client error" : "unexpected status";
    }
}

} // namespace

AFHTTPResponseSerializer::AFHTTPResponseSerializer()
{
    for (long code = 200; code < 300; ++code)
        acceptableStatusCodes_.insert(code);
}

std::shared_ptr<AFHTTPResponseSerializer> AFHTTPResponseSerializer::serializer()
{
    return std::shared_ptr<AFHTTPResponseSerializer>(new AFHTTPResponseSerializer());
}

std::optional<NSError> AFHTTPResponseSerializer::validateResponse(const std::shared_ptr<NSHTTPURLResponse>& response,
    const std::optional<std::string>& data) const
{
    if (!response)
        return std::nullopt;
    nlohmann::json userInfo = nlohmann::json::object();
    if (response->URL())
        userInfo[NSURLErrorFailingURLStringErrorKey] = response->URL()->absoluteString();
    userInfo[AFNetworkingOperationFailingURLResponseStatusCodeErrorKey] = response->statusCode();
    if (data)
        userInfo[AFNetworkingOperationFailingURLResponseDataErrorKey] = bodyAsText(*data);

    if (acceptableContentTypes_ && data && !data->empty()) {
        const auto type = response->MIMEType().value_or(std::string());
        if (!acceptableContentTypes_->contains(type)) {
            userInfo[NSLocalizedDescriptionKey]
                = NSString::stringWithFormat("Request failed: unacceptable content-type: %@", type);
            return NSError(AFURLResponseSerializationErrorDomain, NSURLErrorCannotDecodeContentData,
                std::move(userInfo));
        }
    }
    if (!acceptableStatusCodes_.contains(response->statusCode())) {
        userInfo[NSLocalizedDescriptionKey] = NSString::stringWithFormat("Request failed: %s (%ld)",
            statusText(response->statusCode()), response->statusCode());
        return NSError(AFURLResponseSerializationErrorDomain, NSURLErrorBadServerResponse, std::move(userInfo));
    }
    return std::nullopt;
}

AFSerializedResponse AFHTTPResponseSerializer::responseObjectForResponse(const std::shared_ptr<NSHTTPURLResponse>&
                                                                             response,
    const std::optional<std::string>& data) const
{
    return { data, validateResponse(response, data) };
}

} // namespace platform
