/*
 * Sends one HTTP request and reports on it. getRequestWithParams stores the parameters, method,
 * address and a weak delegate. connect builds a GET query or a POST body, with cookie and headers,
 * and starts a connection with this object as its delegate. The callbacks gather the answer in
 * responseText_ and, at the end, hand it to the delegate raw and parsed. connection_ marks the
 * live connection, so callbacks from a replaced or cancelled one are dropped.
 */
#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequest.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSStringEncoding.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLError.h"
#include "src/ZodoruzOpenApi_IOS/Common/OAURLEncodingAdditions.h"
#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequestDelegate.h"

namespace {

// The text a parameter value is sent as; nothing for data, which no query or form carries.
std::optional<std::string> zodoruzParameterText(const nlohmann::json& value)
{
    // Binary values become multipart file parts and are left out of queries and plain forms.
    if (value.is_binary())
        return std::nullopt;
    if (value.is_string())
        return value.get<std::string>();
    // Booleans go as "1" and "0", null as an empty value, and numbers and containers as JSON text:
    // 3 gives "3".
    if (value.is_boolean())
        return value.get<bool>() ? "1" : "0";
    if (value.is_null())
        return std::string();
    return value.dump();
}

std::string zodoruzEscapedPairs(const nlohmann::json& params)
{
    std::string pairs;
    if (!params.is_object())
        return pairs;
    for (const auto& [key, value] : params.items()) {
        auto text = zodoruzParameterText(value);
        if (!text)
            continue;
        if (!pairs.empty())
            pairs += '&';
        // Only values are escaped: {"a": 1, "b": true} gives "a=1&b=1", in the json object's key
        // order.
        pairs += key + "=" + OAURLEncodingAdditions::URLEncodedString(*text);
    }
    return pairs;
}

std::optional<std::string> zodoruzNonEmptyText(const nlohmann::json& params, const char* key)
{
    auto found = params.find(key);
    if (found == params.end() || !found->is_string() || found->get_ref<const std::string&>().empty())
        return std::nullopt;
    return found->get<std::string>();
}

std::int32_t clampedToInt32(long value)
{
    // Only the top is clamped: a 3 GB total reports INT32_MAX to the int32 callback, while the
    // long callback gets the real count.
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

} // namespace

std::shared_ptr<ZodoruzRequest> ZodoruzRequest::getRequestWithParams(const nlohmann::json& params,
    const std::string& httpMethod, std::weak_ptr<ZodoruzRequestDelegate> delegate, const std::string& requestURL)
{
    // The request is held by a shared_ptr from the start because connect and the callbacks use
    // shared_from_this. Parameters that are not a dictionary are ignored.
    std::shared_ptr<ZodoruzRequest> request(new ZodoruzRequest());
    if (params.is_object())
        request->params_ = params;
    request->httpMethod_ = httpMethod;
    request->delegate_ = std::move(delegate);
    request->url_ = requestURL;
    return request;
}

std::string ZodoruzRequest::serializeURL(const std::string& baseURL, const nlohmann::json& params)
{
    return serializeURL(baseURL, params, "GET");
}

std::string ZodoruzRequest::serializeURL(const std::string& baseURL, const nlohmann::json& params, const std::string&)
{
    const char* separator = baseURL.find('?') != std::string::npos ? "&" : "?";
    return baseURL + separator + zodoruzEscapedPairs(params);
}

std::string ZodoruzRequest::generateOtherPostBody() const { return zodoruzEscapedPairs(params_); }

bool ZodoruzRequest::hasDataParameter() const
{
    for (const auto& [key, value] : params_.items()) {
        if (value.is_binary())
            return true;
    }
    return false;
}

std::string ZodoruzRequest::generatePostBody() const
{
    // The body is an opening boundary line, then the text fields, then the file parts, separated
    // by CRLF, "--" and the boundary, and closed with the boundary followed by "--". Every file
    // part uses one name, "picture" unless a non-empty "filename" text is given, and is labelled
    // image/jpeg.
    const std::string boundary = kZodoruzMultipartBoundary;
    const std::string separator = "\r\n--" + boundary + "\r\n";
    std::string body = "--" + boundary + "\r\n";
    bool first = true;
    std::string fileName = "picture";
    if (auto name = zodoruzNonEmptyText(params_, "filename"))
        fileName = *name;
    for (const auto& [key, value] : params_.items()) {
        if (value.is_binary())
            continue;
        // The file name travels in the file parts, not as a field of its own.
        if (key == "filename" && value.is_string())
            continue;
        if (!first)
            body += separator;
        first = false;
        body += "Content-Disposition: form-data; name=\"" + key + "\"\r\n\r\n";
        body += zodoruzParameterText(value).value_or(std::string());
    }
    for (const auto& [key, value] : params_.items()) {
        if (!value.is_binary())
            continue;
        if (!first)
            body += separator;
        first = false;
        body += "Content-Disposition: form-data; name=\"" + key + "\"; filename=\"" + fileName + "\"\r\n";
        body += "Content-Type: image/jpeg\r\n\r\n";
        const auto& bytes = value.get_binary();
        body.append(bytes.begin(), bytes.end());
    }
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

platform::NSError ZodoruzRequest::formError(long code, const nlohmann::json& userInfo)
{
    return platform::NSError::errorWithDomain(kZodoruzErrorDomain, code, userInfo);
}

nlohmann::json ZodoruzRequest::parseJsonResponse(const std::string& data, std::optional<platform::NSError>* error)
{
    auto text = platform::NSString::initWithData(data, platform::NSUTF8StringEncoding);
    // An answer that is not UTF-8 is tried as GB18030; if that also fails, the result is null and
    // no error is set.
    if (!text)
        text = platform::NSString::initWithData(data, platform::NSGB18030StringEncoding);
    if (!text)
        return nullptr;
    // The bare texts true and false are answers in themselves: true becomes {"result": "true"},
    // and false becomes an error with the general code.
    if (*text == "true")
        return { { "result", "true" } };
    if (*text == "false") {
        if (error)
            *error = formError(kZodoruzGeneralErrorCode, { { "error_msg", "This operation can not be completed" } });
        return nullptr;
    }
    auto decoded = platform::NSJSONSerialization::JSONObjectWithData(*text, platform::NSJSONReadingMutableContainers);
    if (!decoded.hasValue())
        return nullptr;
    auto result = std::move(decoded).value();
    if (result.is_array())
        return result;
    if (!result.is_object())
        return nullptr;
    // "error" is checked before "error_code"; each fails with the whole dictionary as user info
    // and a null result. Arrays skip these checks.
    if (result.contains("error")) {
        if (error)
            *error = formError(kZodoruzGeneralErrorCode, result);
        return nullptr;
    }
    if (auto code = result.find("error_code"); code != result.end()) {
        // The code's integer value, as the platform reads a number or a text; 0 for anything else.
        long value = 0;
        // "10012" and 10012 both give 10012; 1e12 is clamped to INT32_MAX.
        if (code->is_string())
            value = platform::NSString::intValue(code->get_ref<const std::string&>());
        else if (code->is_number())
            value = static_cast<long>(std::clamp(code->get<double>(), double(INT32_MIN), double(INT32_MAX)));
        if (error)
            *error = formError(value, result);
        return nullptr;
    }
    // Here the error is set and the dictionary still returned; connectionDidFinishLoading then
    // reports only the error.
    if ((result.contains("error_msg") || result.contains("error_reason")) && error)
        *error = formError(kZodoruzGeneralErrorCode, result);
    return result;
}

void ZodoruzRequest::connect()
{
    // The delegate may drop its last reference to this request while it is told.
    auto self = shared_from_this();
    if (auto delegate = delegate_.lock())
        delegate->requestLoading(*this);

    // Only GET puts the parameters in the address; POST sends them in the body, and other methods
    // send none.
    const std::string address = httpMethod_ == "GET" ? serializeURL(url_, params_, httpMethod_) : url_;
    auto request
        = platform::NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(platform::NSURL::URLWithString(
                                                                                      address),
            platform::NSURLRequestReloadIgnoringLocalCacheData, kZodoruzRequestTimeout);
    request->setValue(std::string(kZodoruzUserAgent), "User-Agent");
    request->setHTTPMethod(httpMethod_);
    auto skey = zodoruzNonEmptyText(params_, "skey");
    auto uin = zodoruzNonEmptyText(params_, "uin");
    if (skey && uin)
        request->setValue("_uin=" + *uin + ";_oskey=" + *skey + ";uin=" + *uin + ";skey=" + *skey + ";", "Cookie");
    // Custom headers come after the defaults and can replace User-Agent or Cookie; the multipart
    // Content-Type is set later and wins.
    for (const auto& [key, value] : httpHeaders_.items()) {
        if (value.is_string())
            request->setValue(value.get<std::string>(), key);
    }
    if (httpMethod_ == "POST") {
        if (hasDataParameter()) {
            request->setValue(std::string("multipart/form-data; boundary=") + kZodoruzMultipartBoundary,
                "Content-Type");
            request->setHTTPBody(generatePostBody());
        } else {
            request->setHTTPBody(generateOtherPostBody());
        }
    }
    // A second connect cancels the earlier connection; once connection_ is replaced, that
    // connection's callbacks fail the identity checks.
    if (auto previous = std::move(connection_))
        previous->cancel();
    responseText_.clear();
    connection_ = platform::NSURLConnection::connectionWithRequest(request, self);
}

void ZodoruzRequest::cancel()
{
    if (!connection_)
        return;
    // connection_ is emptied before cancelling, so callbacks during or after the cancel find no
    // live connection, and with the delegate cleared they reach no one.
    auto connection = std::move(connection_);
    connection->cancel();
    delegate_.reset();
}

void ZodoruzRequest::connectionDidReceiveResponse(platform::NSURLConnection&,
    const std::shared_ptr<platform::NSHTTPURLResponse>& response)
{
    // A new response restarts the body, so no earlier data is kept.
    responseText_.clear();
    if (auto delegate = delegate_.lock())
        delegate->requestDidReceiveResponse(*this, response);
}

void ZodoruzRequest::connectionDidReceiveData(platform::NSURLConnection&, const std::string& data)
{
    responseText_ += data;
}

void ZodoruzRequest::connectionDidSendBodyData(platform::NSURLConnection&, long bytesWritten, long totalBytesWritten,
    long totalBytesExpectedToWrite)
{
    if (auto delegate = delegate_.lock()) {
        delegate->requestDidSendBodyData(*this, clampedToInt32(bytesWritten), clampedToInt32(totalBytesWritten),
            clampedToInt32(totalBytesExpectedToWrite));
        delegate->requestDidWriteData(*this, bytesWritten, totalBytesWritten, totalBytesExpectedToWrite);
    }
}

void ZodoruzRequest::connectionDidFinishLoading(platform::NSURLConnection& connection)
{
    // A reconnect may have replaced the connection that reports here; only the current one counts.
    if (connection_.get() != &connection)
        return;
    // This keeps the object alive through the delegate calls below, which may drop the delegate's
    // reference to it.
    auto self = shared_from_this();
    connection_.reset();
    // The body is taken and connection_ cleared before any delegate call, so a connect from inside
    // a callback starts afresh.
    std::string body = std::move(responseText_);
    responseText_.clear();
    auto delegate = delegate_.lock();
    if (!delegate)
        return;
    delegate->requestDidLoadRawResponse(*this, body);
    std::optional<platform::NSError> error;
    auto result = parseJsonResponse(body, &error);
    // The raw answer may have made the delegate cancel this request.
    delegate = delegate_.lock();
    if (!delegate)
        return;
    // Exactly one of failure or load is reported. A null result without an error, such as one from
    // non-JSON text, still arrives as a load.
    if (error)
        delegate->requestDidFailWithError(*this, *error);
    else
        delegate->requestDidLoad(*this, result, body);
}

void ZodoruzRequest::connectionDidFailWithError(platform::NSURLConnection& connection, const platform::NSError& error)
{
    // As when finishing, a failure of a cancelled or replaced connection is not reported.
    if (connection_.get() != &connection)
        return;
    auto self = shared_from_this();
    connection_.reset();
    responseText_.clear();
    if (auto delegate = delegate_.lock())
        delegate->requestDidFailWithError(*this, error);
}
