#pragma once

// The HTTP library's plain request serialiser: it builds a request for a method, an address and
// a dictionary of parameters, putting the parameters into the query string (GET, HEAD, DELETE) or
// into a form-encoded body (every other method), and sends its own header fields with every
// request it builds.
//
// Parameters are a JSON object. Keys come out in ascending order; a nested object is written as
// "key[sub]=value", an array as "key[]=value" per element, a null as the bare key, a boolean as
// 1 or 0, a number as "%@" writes it. Keys and values are percent-escaped in UTF-8 with the
// platform's legacy rule plus the characters that mean something in a query
// (":/?&=;+!@#$()',*"), so a value can never end its field early; keys keep "[" and "]".
//
// Made fresh per use or kept by a session manager; not thread-safe, use it from one thread.
//
//   auto serializer = AFHTTPRequestSerializer::serializer();
//   serializer->setValue(pin, "pin");
//   auto request = serializer->requestWithMethod("POST", address, {{"a", "1"}});

#include "platform/foundation/Result.h"
#include "platform/net/HTTPHeaderFields.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

class NSMutableURLRequest;

// A parameter value as it stands in a query string or form body.
std::string AFPercentEscapedQueryStringValueFromString(std::string_view text);
// A parameter key: as a value, but "[" and "]" stay, for nested keys.
std::string AFPercentEscapedQueryStringKeyFromString(std::string_view text);
// "a=1&b=x%20y" of a JSON object of parameters; empty for anything else or an empty object.
std::string AFQueryStringFromParameters(const nlohmann::json& parameters);

class AFHTTPRequestSerializer {
public:
    // A serialiser with the default header fields ("Accept-Language", "User-Agent") and the
    // platform's default time-out.
    static std::shared_ptr<AFHTTPRequestSerializer> serializer();

    virtual ~AFHTTPRequestSerializer() = default;
    AFHTTPRequestSerializer(const AFHTTPRequestSerializer&) = delete;
    AFHTTPRequestSerializer& operator=(const AFHTTPRequestSerializer&) = delete;

    const HTTPHeaderFields& HTTPRequestHeaders() const { return headers_; }
    // A null value removes the field.
    void setValue(const std::optional<std::string>& value, std::string_view forHTTPHeaderField);
    std::optional<std::string> valueForHTTPHeaderField(std::string_view field) const;

    // The platform's 60 s until set; a request built after setting carries it as its own
    // time-out, otherwise the session's configured one applies.
    double timeoutInterval() const;
    void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

    const std::set<std::string>& HTTPMethodsEncodingParametersInURI() const { return methodsInURI_; }
    void setHTTPMethodsEncodingParametersInURI(std::set<std::string> methods) { methodsInURI_ = std::move(methods); }

    // requestWithMethod:URLString:parameters:error: — fails only for an address that is not a URL
    // (NSURLErrorDomain, NSURLErrorBadURL). `parameters` may be null (none).
    Result<std::shared_ptr<NSMutableURLRequest>> requestWithMethod(const std::string& method,
        const std::string& URLString, const nlohmann::json& parameters = nullptr) const;

    // requestBySerializingRequest:withParameters:error: — a copy of the request with this
    // serialiser's header fields (where the request has none of that name) and the parameters.
    virtual Result<std::shared_ptr<NSMutableURLRequest>> requestBySerializingRequest(const std::shared_ptr<
                                                                                         NSMutableURLRequest>& request,
        const nlohmann::json& parameters) const;

protected:
    AFHTTPRequestSerializer();

private:
    HTTPHeaderFields headers_;
    std::optional<double> timeoutInterval_;
    std::set<std::string> methodsInURI_ { "GET", "HEAD", "DELETE" };
};

} // namespace platform
