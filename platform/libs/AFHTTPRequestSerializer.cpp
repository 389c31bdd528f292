#include "platform/libs/AFHTTPRequestSerializer.h"

#include "platform/foundation/Description.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/Utf8.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLError.h"

#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr std::string_view kCharactersToBeEscapedInQueryString = ":/?&=;+!@#$()',*";

// The platform's texts are always valid UTF-8; a parameter that is not gets its damaged bytes
// replaced, so it is still sent rather than dropped.
std::string escaped(std::string_view text, std::string_view leaveUnescaped)
{
    if (auto result
        = CFURLCreateStringByAddingPercentEscapes(text, leaveUnescaped, kCharactersToBeEscapedInQueryString))
        return std::move(*result);
    return CFURLCreateStringByAddingPercentEscapes(detail::repairedUtf8(text), leaveUnescaped,
        kCharactersToBeEscapedInQueryString)
        .value_or(std::string());
}

struct QueryPair {
    std::string field;
    const nlohmann::json* value = nullptr;
};

void collectPairs(const std::string& key, const nlohmann::json& value, std::vector<QueryPair>& pairs)
{
    if (value.is_object()) {
        for (const auto& [subKey, subValue] : value.items())
            collectPairs(key.empty() ? subKey : key + "[" + subKey + "]", subValue, pairs);
    } else if (value.is_array()) {
        for (const auto& element : value)
            collectPairs(key + "[]", element, pairs);
    } else {
        pairs.push_back({ key, &value });
    }
}

std::string userAgent()
{
    const auto bundle = NSBundle::mainBundle();
    std::optional<nlohmann::json> name = bundle->objectForInfoDictionaryKey(kCFBundleExecutableKey);
    if (!name)
        name = bundle->objectForInfoDictionaryKey(kCFBundleIdentifierKey);
    const auto version = bundle->objectForInfoDictionaryKey(kCFBundleShortVersionStringKey);
    const auto facts = DeviceFacts::current();
    return NSString::stringWithFormat("%@/%@ (%@; iOS %@; Scale/%0.2f)", name, version, facts.model,
        facts.systemVersion, facts.screenScale);
}

std::string acceptLanguage()
{
    const auto languages = DeviceFacts::current().preferredLanguages;
    std::string header;
    double quality = 1.0;
    for (const auto& language : languages) {
        if (!header.empty())
            header += ", ";
        header += NSString::stringWithFormat("%@;q=%0.1g", language, quality);
        if (quality > 0.5)
            quality -= 0.1;
    }
    return header;
}

} // namespace

std::string AFPercentEscapedQueryStringValueFromString(std::string_view text) { return escaped(text, ""); }

std::string AFPercentEscapedQueryStringKeyFromString(std::string_view text) { return escaped(text, "[]"); }

std::string AFQueryStringFromParameters(const nlohmann::json& parameters)
{
    if (!parameters.is_object())
        return {};
    std::vector<QueryPair> pairs;
    collectPairs("", parameters, pairs);
    std::string query;
    for (const auto& pair : pairs) {
        if (!query.empty())
            query += '&';
        query += AFPercentEscapedQueryStringKeyFromString(pair.field);
        if (pair.value->is_null())
            continue;
        query += '=';
        query += AFPercentEscapedQueryStringValueFromString(
            pair.value->is_string() ? pair.value->get_ref<const std::string&>() : describe(*pair.value));
    }
    return query;
}

AFHTTPRequestSerializer::AFHTTPRequestSerializer()
{
    headers_["Accept-Language"] = acceptLanguage();
    headers_["User-Agent"] = userAgent();
}

std::shared_ptr<AFHTTPRequestSerializer> AFHTTPRequestSerializer::serializer()
{
    return std::shared_ptr<AFHTTPRequestSerializer>(new AFHTTPRequestSerializer());
}

void AFHTTPRequestSerializer::setValue(const std::optional<std::string>& value, std::string_view forHTTPHeaderField)
{
    if (value)
        headers_.insert_or_assign(std::string(forHTTPHeaderField), *value);
    else if (const auto it = headers_.find(forHTTPHeaderField); it != headers_.end())
        headers_.erase(it);
}

std::optional<std::string> AFHTTPRequestSerializer::valueForHTTPHeaderField(std::string_view field) const
{
    if (const auto it = headers_.find(field); it != headers_.end())
        return it->second;
    return std::nullopt;
}

double AFHTTPRequestSerializer::timeoutInterval() const
{
    return timeoutInterval_.value_or(NSURLRequestDefaultTimeoutInterval);
}

Result<std::shared_ptr<NSMutableURLRequest>> AFHTTPRequestSerializer::requestWithMethod(const std::string& method,
    const std::string& URLString, const nlohmann::json& parameters) const
{
    auto url = NSURL::URLWithString(URLString);
    if (!url)
        return detail::makeURLError(NSURLErrorBadURL, URLString, {}, "the address is not a URL");
    auto request = NSMutableURLRequest::requestWithURL(std::move(url));
    request->setHTTPMethod(method);
    if (timeoutInterval_)
        request->setTimeoutInterval(*timeoutInterval_);
    return requestBySerializingRequest(request, parameters);
}

Result<std::shared_ptr<NSMutableURLRequest>> AFHTTPRequestSerializer::
    requestBySerializingRequest(const std::shared_ptr<NSMutableURLRequest>& request,
        const nlohmann::json& parameters) const
{
    if (!request)
        return detail::makeURLError(NSURLErrorBadURL, {}, {}, "no request to serialise");
    auto serialized = request->mutableCopy();
    for (const auto& [field, value] : headers_) {
        if (!serialized->valueForHTTPHeaderField(field))
            serialized->setValue(value, field);
    }
    const std::string query = AFQueryStringFromParameters(parameters);
    if (methodsInURI_.contains(serialized->HTTPMethod())) {
        if (!query.empty() && serialized->URL()) {
            const auto& address = serialized->URL()->absoluteString();
            const char* separator = serialized->URL()->query() ? "&" : "?";
            auto url = NSURL::URLWithString(address + separator + query);
            if (!url)
                return detail::makeURLError(NSURLErrorBadURL, address, {}, "the query does not make a URL");
            serialized->setURL(std::move(url));
        }
    } else if (parameters.is_object()) {
        if (!serialized->valueForHTTPHeaderField("Content-Type"))
            serialized->setValue("application/x-www-form-urlencoded; charset=utf-8", "Content-Type");
        serialized->setHTTPBody(query);
    }
    return serialized;
}

} // namespace platform
