#pragma once

// A generic CGI call: an address, a method and a parameter dictionary (the dictionary operations
// act on `params`), sent at most once through the facade, with a state that changes only by
// compare-and-swap (0 new, 1 loading, 2 cancelled, 3 answered), so that of a cancellation and an
// answer that meet, exactly one takes effect. The facade and the callback are held weakly.
//
// Request kinds: a kind registered with `registerKind` declares "param_<key>" properties, which
// read and write the parameter <key>; a kind whose base's name holds "_" is named
// <base up to its first "_"><cgi path>_POST or _GET and builds its address from `APIBaseURL` and
// that path. A kind that breaks these rules stops the program, as the platform's run time would.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/ZodoruzOpenApi_IOS/Common/APIBase.h"

class ZodoruzOAuth;
class TCAPIRequest;

class TCAPIRequestCallback {
public:
    virtual ~TCAPIRequestCallback() = default;
    virtual void cgiRequestDidResponse(TCAPIRequest&, const std::shared_ptr<APIResponse>&) { }
};

enum TCAPIRequestState : std::int32_t {
    kTCAPIRequestNew = 0,
    kTCAPIRequestLoading = 1,
    kTCAPIRequestCancelled = 2,
    kTCAPIRequestAnswered = 3,
};

// A declared kind of generic request.
struct TCAPIRequestKind {
    struct Property {
        std::string name;
        bool isObject = true; // declared with an object type
        bool isDynamic = true; // declared without storage of its own
    };
    std::string className;
    std::string baseClassName = "TCAPIRequest";
    std::vector<Property> properties;
    // Resolved at registration.
    std::string APIPath;
    std::string APIMethod;
    std::vector<std::string> paramKeys;
};

class TCAPIRequest : public APIBaseCallback, public std::enable_shared_from_this<TCAPIRequest> {
public:
    // `APIBaseURL` of the generic request: empty.
    static constexpr char APIBaseURL[] = "";

    static std::shared_ptr<TCAPIRequest> initWithURL(const std::string& url, const std::string& method);
    // A request of a registered kind; nothing for a kind never registered.
    static std::shared_ptr<TCAPIRequest> initWithKind(const std::string& className);
    // Checks and records a kind; a kind that breaks the naming rules stops the program.
    static const TCAPIRequestKind& registerKind(TCAPIRequestKind kind);

    bool tryLoad();
    void cancel();
    void reset();
    void responseProcess(const std::shared_ptr<APIResponse>& response);
    // Clears the key and the facade only (what an `APIBase` does when it lets go of the request).
    void detachFromFacade();

    // The dictionary operations, on `params`.
    void setObject(const std::string& key, nlohmann::json value) { params_[key] = std::move(value); }
    void removeObjectForKey(const std::string& key) { params_.erase(key); }
    std::optional<nlohmann::json> objectForKey(const std::string& key) const;
    std::size_t count() const { return params_.size(); }
    std::vector<std::string> keyEnumerator() const;
    // A kind's "param_<key>" property: the reader and the writer ("setParam_<key>"; null removes).
    std::optional<nlohmann::json> param(const std::string& key) const;
    void setParam(const std::string& key, const nlohmann::json& value);

    std::int32_t state() const { return state_.load(); }
    const std::string& apiURL() const { return apiURL_; }
    const std::string& method() const { return method_; }
    const nlohmann::json& paramUserData() const { return paramUserData_; }
    void setParamUserData(nlohmann::json userData);
    const nlohmann::json& params() const { return params_; }
    const std::optional<std::string>& requestKey() const { return requestKey_; }
    void setRequestKey(std::optional<std::string> key) { requestKey_ = std::move(key); }
    std::shared_ptr<ZodoruzOAuth> zodoruzOAuth() const { return zodoruzOAuth_.lock(); }
    void setZodoruzOAuth(std::weak_ptr<ZodoruzOAuth> facade) { zodoruzOAuth_ = std::move(facade); }
    std::shared_ptr<TCAPIRequestCallback> callback() const { return callback_.lock(); }
    void setCallback(std::weak_ptr<TCAPIRequestCallback> callback) { callback_ = std::move(callback); }
    const std::shared_ptr<APIResponse>& response() const { return response_; }

    // APIBaseCallback
    void apiBaseDidResponse(APIBase& apiBase, const std::shared_ptr<APIResponse>& response) override;

    TCAPIRequest(const TCAPIRequest&) = delete;
    TCAPIRequest& operator=(const TCAPIRequest&) = delete;

private:
    TCAPIRequest() = default;
    bool compareAndSwap(std::int32_t from, std::int32_t to);
    void storeResponse(const std::shared_ptr<APIResponse>& response);

    std::atomic<std::int32_t> state_ { kTCAPIRequestNew };
    std::string apiURL_;
    std::string method_;
    nlohmann::json paramUserData_;
    nlohmann::json params_ = nlohmann::json::object();
    std::optional<std::string> requestKey_;
    std::weak_ptr<ZodoruzOAuth> zodoruzOAuth_;
    std::weak_ptr<TCAPIRequestCallback> callback_;
    std::shared_ptr<APIResponse> response_;
    const TCAPIRequestKind* kind_ = nullptr;
};
