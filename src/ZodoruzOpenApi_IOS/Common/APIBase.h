#pragma once

// One call of an open-platform CGI: the standard open-API parameters (format, application id,
// token and open id or session key and KW number, the SDK information) added to the caller's,
// one `ZodoruzRequest` per attempt, up to `needTriedCounts` attempts (1 to 3), and exactly one
// `APIResponse` delivered to the target by its selector — none when the call is cancelled, when
// the selector is empty, or when the facade declines a missing permission.
//
// Main thread. Its owner (the facade's or the configuration manager's table of pending calls)
// holds it; the target, the progress delegate and the requests' link back are weak. Destroying it
// detaches its request and its generic request.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/ZodoruzOpenApi_IOS/Common/ZodoruzRequestDelegate.h"

class APIBase;
class APIResponse;
class TCAPIRequest;
class ZodoruzRequest;

// What receives a call's result. The facade answers the two hooks; every other target keeps the
// defaults, which is what "the target is not the facade" means for a call.
class APIBaseTarget {
public:
    virtual ~APIBaseTarget() = default;
    virtual bool isZodoruzOAuthFacade() const { return false; }
    // Asked when an answer says "ret" 100030 for the call's permission; NO drops the answer.
    virtual bool zodoruzNeedPerformIncrAuth(const std::vector<std::string>& /*permissions*/) { return true; }
    virtual void deleteAPIRequestBySeq(const std::string& /*key*/) { }
};

// The one-argument operation sent to the target with the response.
using APIBaseSelector = std::function<void(APIBaseTarget& target, const std::shared_ptr<APIResponse>& response)>;

class APIBaseDelegate {
public:
    virtual ~APIBaseDelegate() = default;
    virtual void apiBaseDidSendBodyData(APIBase&, std::int32_t, std::int32_t, std::int32_t) { }
    virtual void apiBaseDidWriteData(APIBase&, std::int64_t, std::int64_t, std::int64_t) { }
};

class APIBaseCallback : public APIBaseDelegate {
public:
    virtual void apiBaseDidResponse(APIBase& apiBase, const std::shared_ptr<APIResponse>& response) = 0;
};

class APIBase : public ZodoruzRequestDelegate, public std::enable_shared_from_this<APIBase> {
public:
    static std::shared_ptr<APIBase> initWithTarget(std::weak_ptr<APIBaseTarget> target, APIBaseSelector selector,
        const std::string& httpMethod, nlohmann::json userData);
    static std::shared_ptr<APIBase> initWithTarget(std::weak_ptr<APIBaseTarget> target, APIBaseSelector selector,
        const std::string& httpMethod, std::weak_ptr<APIBaseDelegate> delegate, nlohmann::json userData);
    ~APIBase() override;
    APIBase(const APIBase&) = delete;
    APIBase& operator=(const APIBase&) = delete;

    // The application process's next call number: 1001, 1002, ...
    static std::int32_t getApiBaseSeq();
    // Values above 3 count as 3.
    void setNeedTriedCounts(std::int32_t counts);
    // `params` is changed in place, as the caller's dictionary is.
    std::shared_ptr<ZodoruzRequest> openUrl(const std::string& url, const std::optional<std::string>& token,
        const std::optional<std::string>& openid, const std::optional<std::string>& appid, nlohmann::json& params);
    std::shared_ptr<ZodoruzRequest> openUrlBySkey(const std::string& url, const std::optional<std::string>& skey,
        const std::optional<std::string>& uin, const std::optional<std::string>& appid, nlohmann::json& params);
    void cancel();
    // Takes the call of `key` out of an owner's table of pending calls ("%d" of a call's number to
    // the call) and detaches its generic request.
    static void removeFromTable(std::map<std::string, std::shared_ptr<APIBase>>& table, const std::string& key);
    // The last path component of a CGI address ("/" and blanks trimmed first); nothing without one.
    static std::optional<std::string> parsePermissionFromURL(const std::string& url);

    std::int32_t seq() const { return seq_; }
    void setSeq(std::int32_t seq) { seq_ = seq; }
    std::int32_t needTriedCounts() const { return needTriedCounts_; }
    std::int32_t hasTriedCounts() const { return hasTriedCounts_; }
    const std::shared_ptr<ZodoruzRequest>& request() const { return request_; }
    const std::string& httpMethod() const { return httpMethod_; }
    const nlohmann::json& userData() const { return userData_; }
    void setTarget(std::weak_ptr<APIBaseTarget> target) { target_ = std::move(target); }
    void setSelector(APIBaseSelector selector) { selector_ = std::move(selector); }
    void setDelegate(std::weak_ptr<APIBaseDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<TCAPIRequest>& cgiRequest() const { return cgiRequest_; }
    void setCgiRequest(std::shared_ptr<TCAPIRequest> request) { cgiRequest_ = std::move(request); }
    bool allowProgress() const { return allowProgress_; }
    void setAllowProgress(bool allow) { allowProgress_ = allow; }

    // ZodoruzRequestDelegate
    void requestDidLoad(ZodoruzRequest& request, const nlohmann::json& result, const std::string& data) override;
    void requestDidFailWithError(ZodoruzRequest& request, const platform::NSError& error) override;
    void requestDidSendBodyData(ZodoruzRequest&, std::int32_t, std::int32_t, std::int32_t) override;
    void requestDidWriteData(ZodoruzRequest&, std::int64_t, std::int64_t, std::int64_t) override;

private:
    APIBase() = default;
    std::shared_ptr<ZodoruzRequest> send(const std::string& url, nlohmann::json& params);
    std::shared_ptr<APIResponse> makeResponse() const;
    void retry();
    void deliver(const std::shared_ptr<APIResponse>& response);

    std::shared_ptr<ZodoruzRequest> request_;
    std::string httpMethod_;
    std::weak_ptr<APIBaseTarget> target_;
    APIBaseSelector selector_;
    std::int32_t seq_ = 0;
    std::weak_ptr<APIBaseDelegate> delegate_;
    nlohmann::json userData_;
    std::shared_ptr<TCAPIRequest> cgiRequest_;
    std::int32_t needTriedCounts_ = 1;
    std::int32_t hasTriedCounts_ = 0;
    bool allowProgress_ = false;
};
