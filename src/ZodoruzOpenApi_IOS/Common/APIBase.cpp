/*
 * Runs one open-platform CGI call from parameter building to a single delivered response, with
 * retries. `openUrl` or `openUrlBySkey` writes the authorisation values, and `send` adds the SDK
 * information, forces JSON format and starts a `ZodoruzRequest` that reports back through the
 * delegate methods here. On a non-dictionary result or a failure, the same request is reconnected
 * while the attempt count is below the limit. Otherwise an `APIResponse` is built, and a facade
 * target may intercept it for a missing permission before `deliver` calls the selector. Call
 * numbers come from one atomic counter per process.
 */
#include "src/ZodoruzOpenApi_IOS/Common/APIBase.h"

#include <atomic>

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSStringEncoding.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCAPIRequest.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/Common/URLExtend.h"
#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequest.h"

namespace {

// The call numbers belong to the application's process.
struct APIBaseSeqCounter {
    // The counter is pre-incremented, so the first number handed out is 1001.
    std::atomic<std::int32_t> value { 1000 };
};

constexpr char kAPIBaseBadAnswer[] = "服务器返回内容不正确";

} // namespace

std::shared_ptr<APIBase> APIBase::initWithTarget(std::weak_ptr<APIBaseTarget> target, APIBaseSelector selector,
    const std::string& httpMethod, nlohmann::json userData)
{
    return initWithTarget(std::move(target), std::move(selector), httpMethod, std::weak_ptr<APIBaseDelegate>(),
        std::move(userData));
}

std::shared_ptr<APIBase> APIBase::initWithTarget(std::weak_ptr<APIBaseTarget> target, APIBaseSelector selector,
    const std::string& httpMethod, std::weak_ptr<APIBaseDelegate> delegate, nlohmann::json userData)
{
    // The constructor is private, and the call number is assigned once, at creation.
    std::shared_ptr<APIBase> call(new APIBase());
    call->target_ = std::move(target);
    call->selector_ = std::move(selector);
    call->httpMethod_ = httpMethod;
    call->delegate_ = std::move(delegate);
    call->userData_ = std::move(userData);
    call->seq_ = getApiBaseSeq();
    return call;
}

APIBase::~APIBase()
{
    if (request_)
        request_->setDelegate({});
    if (cgiRequest_)
        cgiRequest_->detachFromFacade();
}

std::int32_t APIBase::getApiBaseSeq()
{
    auto counter = platform::ApplicationContext::current()->shared<APIBaseSeqCounter>(
        [] { return std::make_shared<APIBaseSeqCounter>(); });
    return ++counter->value;
}

// There is no lower bound. Since `send` counts the first attempt, a limit of 1 or less never
// retries, and a limit of 5 becomes 3, allowing two retries.
void APIBase::setNeedTriedCounts(std::int32_t counts) { needTriedCounts_ = counts > 3 ? 3 : counts; }

std::shared_ptr<ZodoruzRequest> APIBase::openUrl(const std::string& url, const std::optional<std::string>& token,
    const std::optional<std::string>& openid, const std::optional<std::string>& appid, nlohmann::json& params)
{
    // A non-object `params` is replaced with an empty dictionary, so its earlier content is lost.
    if (!params.is_object())
        params = nlohmann::json::object();
    if (token)
        params["access_token"] = *token;
    if (openid)
        params["openid"] = *openid;
    if (appid)
        params["oauth_consumer_key"] = *appid;
    return send(url, params);
}

std::shared_ptr<ZodoruzRequest> APIBase::openUrlBySkey(const std::string& url, const std::optional<std::string>& skey,
    const std::optional<std::string>& uin, const std::optional<std::string>& appid, nlohmann::json& params)
{
    if (!params.is_object())
        params = nlohmann::json::object();
    if (skey)
        params["skey"] = *skey;
    if (uin)
        params["uin"] = *uin;
    if (appid)
        params["oauth_consumer_key"] = *appid;
    return send(url, params);
}

std::shared_ptr<ZodoruzRequest> APIBase::send(const std::string& url, nlohmann::json& params)
{
    // A "userData" entry in the parameters replaces the value given at creation and is not sent to
    // the server.
    if (auto userData = params.find("userData"); userData != params.end()) {
        userData_ = *userData;
        params.erase(userData);
    }
    // The SDK information goes in after the caller's values, so it replaces any the caller gave
    // under the same names; the authorisation values were written by the sending form already,
    // and win over the caller's as well.
    auto authorisation = nlohmann::json::object();
    for (const char* key : { "access_token", "openid", "oauth_consumer_key", "skey", "uin" }) {
        if (auto found = params.find(key); found != params.end())
            authorisation[key] = *found;
    }
    const auto sdkInfo = TcApiTool::SDKInfo();
    for (const auto& [key, value] : sdkInfo.items())
        params[key] = value;
    // This always wins: a caller's "format" of "xml" is sent as "json".
    params["format"] = "json";
    for (const auto& [key, value] : authorisation.items())
        params[key] = value;

    // The old request's link back is cleared before it is replaced, so its late callbacks cannot
    // reach this call.
    if (request_)
        request_->setDelegate({});
    request_ = ZodoruzRequest::getRequestWithParams(params, httpMethod_, weak_from_this(), url);
    request_->connect();
    ++hasTriedCounts_;
    return request_;
}

void APIBase::cancel()
{
    if (request_)
        request_->cancel();
    // Moving the request out leaves `cgiRequest_` empty, so the destructor does not detach it
    // again.
    if (auto request = std::move(cgiRequest_))
        request->reset();
}

void APIBase::removeFromTable(std::map<std::string, std::shared_ptr<APIBase>>& table, const std::string& key)
{
    auto found = table.find(key);
    if (found == table.end())
        return;
    // Held until the end of the call: the caller may be the call's own delivery.
    auto call = std::move(found->second);
    table.erase(found);
    if (auto request = call->cgiRequest())
        request->detachFromFacade();
}

// Example: " /v3/user/get_info/ " is cut to "v3/user/get_info" and gives "get_info". "//" and
// "info" give nothing.
std::optional<std::string> APIBase::parsePermissionFromURL(const std::string& url)
{
    std::string trimmed = URLExtend::trim(url);
    auto first = trimmed.find_first_not_of('/');
    auto last = trimmed.find_last_not_of('/');
    if (first == std::string::npos)
        return std::nullopt;
    trimmed = URLExtend::trim(trimmed.substr(first, last - first + 1));
    auto slash = trimmed.rfind('/');
    if (trimmed.empty() || slash == std::string::npos)
        return std::nullopt;
    return trimmed.substr(slash + 1);
}

std::shared_ptr<APIResponse> APIBase::makeResponse() const
{
    auto response = APIResponse::create();
    response->seq = seq_;
    response->userData = userData_;
    return response;
}

void APIBase::retry()
{
    ++hasTriedCounts_;
    // This reconnects the same request with the same parameters; `request_` must be set, which
    // both callers check.
    request_->connect();
}

void APIBase::deliver(const std::shared_ptr<APIResponse>& response)
{
    auto target = target_.lock();
    // With a selector, only the target receives the response, and nothing happens if the target is
    // gone. Without one, a facade target just drops the call from its table.
    if (selector_) {
        if (target)
            selector_(*target, response);
        return;
    }
    if (target && target->isZodoruzOAuthFacade())
        target->deleteAPIRequestBySeq(std::to_string(seq_));
}

void APIBase::requestDidLoad(ZodoruzRequest& request, const nlohmann::json& result, const std::string& data)
{
    // The target's handler usually drops this call from its owner's table.
    auto self = shared_from_this();
    // Only a non-dictionary result is retried; an empty dictionary is not retried but is still
    // delivered with `retCode` 1.
    if (!result.is_object() && hasTriedCounts_ < needTriedCounts_ && request_) {
        retry();
        return;
    }
    auto response = makeResponse();
    // The body is read as UTF-8 first, then as GB18030; if both fail, `message` stays empty.
    auto text = platform::NSString::initWithData(data, platform::NSUTF8StringEncoding);
    if (!text)
        text = platform::NSString::initWithData(data, platform::NSGB18030StringEncoding);
    response->message = text;
    if (result.is_object() && !result.empty()) {
        response->retCode = 0;
        response->jsonResponse = result;
    } else {
        response->retCode = 1;
        response->errorMsg = kAPIBaseBadAnswer;
    }

    auto target = target_.lock();
    if (target && target->isZodoruzOAuthFacade()) {
        auto permission = parsePermissionFromURL(request.url());
        const auto& json = response->jsonResponse;
        auto ret = json.is_object() ? json.find("ret") : json.end();
        // Only a numeric "ret" equal to 100030 asks the facade, and only when the address yields a
        // permission name.
        if (permission && json.is_object() && ret != json.end() && ret->is_number() && ret->get<double>() == 100030) {
            if (!target->zodoruzNeedPerformIncrAuth({ *permission })) {
                // Declined: nothing is delivered, and the call leaves the facade's table.
                target->deleteAPIRequestBySeq(std::to_string(seq_));
                return;
            }
        }
    }
    deliver(response);
}

void APIBase::requestDidFailWithError(ZodoruzRequest&, const platform::NSError& error)
{
    auto self = shared_from_this();
    // A failure is retried under the same limit; once attempts run out, the error's description
    // becomes `errorMsg` with `retCode` 1.
    if (hasTriedCounts_ < needTriedCounts_ && request_) {
        retry();
        return;
    }
    auto response = makeResponse();
    response->retCode = 1;
    response->errorMsg = error.localizedDescription();
    deliver(response);
}

void APIBase::requestDidSendBodyData(ZodoruzRequest&, std::int32_t written, std::int32_t total, std::int32_t expected)
{
    if (auto delegate = delegate_.lock())
        delegate->apiBaseDidSendBodyData(*this, written, total, expected);
}

void APIBase::requestDidWriteData(ZodoruzRequest&, std::int64_t written, std::int64_t total, std::int64_t expected)
{
    if (auto delegate = delegate_.lock())
        delegate->apiBaseDidWriteData(*this, written, total, expected);
}
