#pragma once

// One HTTP request of the KW library with its connection: the parameters become a GET query, a
// form body or a multipart body; the request goes out with the user agent "ZodoruzConnect" (and a
// session cookie when the parameters carry "skey" and "uin"); the answer is decoded as JSON
// (UTF-8, else GB 18030) and told to the delegate. The HTTP status never decides anything.
//
// Main thread. The delegate is held weakly. A running request is kept alive by its connection
// until the load ends, so a caller may start one and keep nothing (the reports do); `cancel`
// drops the delegate for good, so nothing more is told.
//
// Parameter values are texts, numbers (sent as their text) or data (JSON binary values: images
// arrive as their JPEG bytes); data stays out of a query and turns a POST body into a multipart one.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/NSError.h"
#include "platform/net/NSURLConnection.h"

class ZodoruzRequestDelegate;

inline constexpr char kZodoruzErrorDomain[] = "zodoruzErrDomain";
inline constexpr long kZodoruzGeneralErrorCode = 10000;
inline constexpr char kZodoruzUserAgent[] = "ZodoruzConnect";
inline constexpr char kZodoruzMultipartBoundary[] = "tw5RY8cnanv220YK39hw5t78p7W6tCi8lI41AGJ6";
inline constexpr double kZodoruzRequestTimeout = 60.0;

class ZodoruzRequest : public platform::NSURLConnectionDataDelegate,
                       public std::enable_shared_from_this<ZodoruzRequest> {
public:
    static std::shared_ptr<ZodoruzRequest> getRequestWithParams(const nlohmann::json& params,
        const std::string& httpMethod, std::weak_ptr<ZodoruzRequestDelegate> delegate, const std::string& requestURL);

    // Builds the HTTP request from the current fields and starts a connection; one still held
    // from an earlier attempt is cancelled first.
    void connect();
    void cancel();
    bool loading() const { return connection_ != nullptr; }

    static std::string serializeURL(const std::string& baseURL, const nlohmann::json& params);
    static std::string serializeURL(const std::string& baseURL, const nlohmann::json& params,
        const std::string& httpMethod);
    std::string generatePostBody() const;
    std::string generateOtherPostBody() const;
    // The decoded dictionary or array, or null; `error` (when given) gets the server's refusal.
    static nlohmann::json parseJsonResponse(const std::string& data, std::optional<platform::NSError>* error);
    static platform::NSError formError(long code, const nlohmann::json& userInfo);

    std::shared_ptr<ZodoruzRequestDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ZodoruzRequestDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& url() const { return url_; }
    void setUrl(std::string url) { url_ = std::move(url); }
    const std::string& httpMethod() const { return httpMethod_; }
    void setHttpMethod(std::string method) { httpMethod_ = std::move(method); }
    nlohmann::json& params() { return params_; }
    const nlohmann::json& params() const { return params_; }
    nlohmann::json& httpHeaders() { return httpHeaders_; }
    const std::string& responseText() const { return responseText_; }

    // NSURLConnectionDataDelegate
    void connectionDidReceiveResponse(platform::NSURLConnection& connection,
        const std::shared_ptr<platform::NSHTTPURLResponse>& response) override;
    void connectionDidReceiveData(platform::NSURLConnection& connection, const std::string& data) override;
    void connectionDidSendBodyData(platform::NSURLConnection& connection, long bytesWritten, long totalBytesWritten,
        long totalBytesExpectedToWrite) override;
    void connectionDidFinishLoading(platform::NSURLConnection& connection) override;
    void connectionDidFailWithError(platform::NSURLConnection& connection, const platform::NSError& error) override;

    ZodoruzRequest(const ZodoruzRequest&) = delete;
    ZodoruzRequest& operator=(const ZodoruzRequest&) = delete;

private:
    ZodoruzRequest() = default;
    bool hasDataParameter() const;

    std::weak_ptr<ZodoruzRequestDelegate> delegate_;
    std::string url_;
    std::string httpMethod_;
    nlohmann::json params_ = nlohmann::json::object();
    std::shared_ptr<platform::NSURLConnection> connection_;
    std::string responseText_;
    nlohmann::json httpHeaders_ = nlohmann::json::object();
};
