/*
 * Keeps a process-wide registry of request kinds and the per-request state machine. `registerKind`
 * validates a kind, derives its parameter keys, path and method, and stores it. `initWithKind`
 * finds it by class name and builds the address. `tryLoad`, `cancel` and `apiBaseDidResponse` move
 * the state only through `compareAndSwap`. An answer is always stored, but the callback hears of
 * it only when the answer wins over a cancellation.
 */
#include "src/ZodoruzOpenApi_IOS/Common/TCAPIRequest.h"

#include <list>
#include <mutex>

#include "platform/foundation/NSAssertion.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

namespace {

// Stripped to form the parameter key, so "param_openid" reads and writes "openid".
constexpr char kTCAPIRequestParamPrefix[] = "param_";

struct TCAPIRequestKinds {
    std::mutex mutex;
    // A list, so references handed out stay valid as kinds are added.
    std::list<TCAPIRequestKind> kinds;
};

// Made on first use; every read and write of `kinds` takes `mutex`.
TCAPIRequestKinds& tcapiRequestKinds()
{
    // Declared kinds are code, shared by every application of the program.
    static TCAPIRequestKinds table;
    return table;
}

[[noreturn]] void rejectKind(const std::string& description)
{
    platform::NSAssertionFailure("+[TCAPIRequest initialize]", "TCAPIRequest.m", 0, description);
}

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

std::shared_ptr<TCAPIRequest> TCAPIRequest::initWithURL(const std::string& url, const std::string& method)
{
    std::shared_ptr<TCAPIRequest> request(new TCAPIRequest());
    request->apiURL_ = url;
    request->method_ = method;
    return request;
}

const TCAPIRequestKind& TCAPIRequest::registerKind(TCAPIRequestKind kind)
{
    for (const auto& property : kind.properties) {
        // `rfind(prefix, 0)` tests for a leading prefix; properties without it are ignored.
        if (property.name.rfind(kTCAPIRequestParamPrefix, 0) != 0)
            continue;
        if (!property.isObject)
            rejectKind("Property[" + property.name + "] in class[" + kind.className + "] should be declared as Object");
        if (!property.isDynamic)
            rejectKind(
                "Property[" + property.name + "] in class[" + kind.className + "] should be declared with @dynamic");
        // `sizeof` counts the terminator, hence the minus one: six characters are removed.
        kind.paramKeys.push_back(property.name.substr(sizeof kTCAPIRequestParamPrefix - 1));
    }
    // Example: base "TC_Base" gives the prefix "TC_", and class "TC_user/info_GET" yields method
    // GET, suffix 4 and path "user/info". "TC__GET" has size 7, not more than 3 + 4, and is
    // rejected for its empty path.
    auto underscore = kind.baseClassName.find('_');
    if (underscore != std::string::npos) {
        const std::string prefix = kind.baseClassName.substr(0, underscore + 1);
        const std::string& name = kind.className;
        std::string method;
        if (endsWith(name, "_POST"))
            method = "POST";
        else if (endsWith(name, "_GET"))
            method = "GET";
        std::size_t suffix = method.size() + 1;
        if (method.empty() || name.rfind(prefix, 0) != 0 || name.size() <= prefix.size() + suffix)
            rejectKind("Class name[" + name + "] isn't compatible with format: " + prefix + "(cgi path)_(POST|GET)");
        kind.APIPath = name.substr(prefix.size(), name.size() - prefix.size() - suffix);
        kind.APIMethod = method;
    }
    auto& table = tcapiRequestKinds();
    std::lock_guard lock(table.mutex);
    // Re-registering a class name overwrites that element in place, so references handed out
    // earlier now show the new contents.
    for (auto& known : table.kinds) {
        if (known.className == kind.className) {
            known = std::move(kind);
            return known;
        }
    }
    table.kinds.push_back(std::move(kind));
    return table.kinds.back();
}

std::shared_ptr<TCAPIRequest> TCAPIRequest::initWithKind(const std::string& className)
{
    const TCAPIRequestKind* kind = nullptr;
    {
        auto& table = tcapiRequestKinds();
        std::lock_guard lock(table.mutex);
        // With names kept unique by `registerKind`, at most one entry matches.
        for (const auto& known : table.kinds) {
            if (known.className == className)
                kind = &known;
        }
    }
    if (!kind)
        return nullptr;
    // `APIBaseURL` is empty, so the address is the bare path, for example "user/info" with no
    // slash.
    std::string url = APIBaseURL;
    if (!kind->APIPath.empty())
        url += (url.empty() || url.back() == '/' ? "" : "/") + kind->APIPath;
    // A kind whose base has no "_" has no derived method and defaults to GET.
    auto request = initWithURL(url, kind->APIMethod.empty() ? "GET" : kind->APIMethod);
    // It points into the list, whose elements are never removed, so the pointer stays valid.
    request->kind_ = kind;
    return request;
}

bool TCAPIRequest::compareAndSwap(std::int32_t from, std::int32_t to)
{
    return state_.compare_exchange_strong(from, to);
}

// Succeeds once, and only from new.
bool TCAPIRequest::tryLoad() { return compareAndSwap(kTCAPIRequestNew, kTCAPIRequestLoading); }

void TCAPIRequest::cancel()
{
    // Only a new or loading request can be cancelled; an answered or already cancelled one is left
    // untouched, so of a cancel and an answer exactly one wins.
    if (!compareAndSwap(kTCAPIRequestNew, kTCAPIRequestCancelled)
        && !compareAndSwap(kTCAPIRequestLoading, kTCAPIRequestCancelled))
        return;
    // Keeps this request alive while the facade cancels, since that may drop the other references.
    auto self = shared_from_this();
    auto facade = zodoruzOAuth_.lock();
    if (facade && requestKey_)
        facade->cancelWithRequestKey(*requestKey_);
    reset();
}

void TCAPIRequest::reset()
{
    zodoruzOAuth_.reset();
    requestKey_.reset();
    callback_.reset();
}

void TCAPIRequest::detachFromFacade()
{
    requestKey_.reset();
    zodoruzOAuth_.reset();
}

void TCAPIRequest::storeResponse(const std::shared_ptr<APIResponse>& response)
{
    if (!response)
        return;
    // A second answer nests the previous `jsonResponse` under the key "jsonResponse" inside the
    // new one. A non-object new answer is replaced by an object that holds only that key. The
    // passed response itself is modified.
    if (response_) {
        auto merged = response->jsonResponse.is_object() ? response->jsonResponse : nlohmann::json::object();
        merged["jsonResponse"] = response_->jsonResponse;
        response->jsonResponse = std::move(merged);
    }
    response_ = response;
}

void TCAPIRequest::responseProcess(const std::shared_ptr<APIResponse>& response) { storeResponse(response); }

void TCAPIRequest::apiBaseDidResponse(APIBase&, const std::shared_ptr<APIResponse>& response)
{
    auto self = shared_from_this();
    storeResponse(response);
    // The answer is stored even after a cancellation, but the callback runs only on the
    // loading-to-answered change.
    if (!compareAndSwap(kTCAPIRequestLoading, kTCAPIRequestAnswered))
        return;
    if (auto callback = callback_.lock())
        callback->cgiRequestDidResponse(*this, response);
}

std::optional<nlohmann::json> TCAPIRequest::objectForKey(const std::string& key) const
{
    auto found = params_.find(key);
    if (found == params_.end())
        return std::nullopt;
    return *found;
}

std::vector<std::string> TCAPIRequest::keyEnumerator() const
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : params_.items())
        keys.push_back(key);
    return keys;
}

std::optional<nlohmann::json> TCAPIRequest::param(const std::string& key) const { return objectForKey(key); }

void TCAPIRequest::setParam(const std::string& key, const nlohmann::json& value)
{
    // A null value removes the key instead of storing null.
    if (value.is_null())
        params_.erase(key);
    else
        params_[key] = value;
}

void TCAPIRequest::setParamUserData(nlohmann::json userData)
{
    paramUserData_ = std::move(userData);
    // Kept both in its own field and in `params` under "userData".
    setParam("userData", paramUserData_);
}
