#pragma once

// The KW library's authorisation object: made once with the application's KW application id
// (ten decimal digits at most) and the session delegate, which it holds weakly. Making it
// registers the application with the KW library: the id is converted (an id the conversion
// refuses leaves the facade without an id, registering and requesting nothing), the SDK
// configuration is fetched (the policy request and the web-view check, whatever the stored
// stamp says) and the statistics start.
//
// It keeps the table of pending open-API calls ("%d" of a call's number to the call) and is the
// target those calls answer; the login through KW and the open-API operations build on it.
//
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/ZodoruzOpenApi_IOS/Common/APIBase.h"

class ZodoruzSessionDelegate;

class ZodoruzOAuth : public APIBaseTarget, public std::enable_shared_from_this<ZodoruzOAuth> {
public:
    // -[ZodoruzOAuth initWithAppId:andDelegate:]
    static std::shared_ptr<ZodoruzOAuth> initWithAppId(const std::optional<std::string>& appId,
        std::weak_ptr<ZodoruzSessionDelegate> delegate);
    ~ZodoruzOAuth() override;

    ZodoruzOAuth(const ZodoruzOAuth&) = delete;
    ZodoruzOAuth& operator=(const ZodoruzOAuth&) = delete;

    static std::string sdkVersion() { return "2.8"; }
    static std::string sdkSubVersion() { return "1"; }
    // The authorise state of the application's process: 0 none, 1 waiting for KW, 2 web login.
    static int authorizeState();
    static void setAuthorizeState(int state);

    // The connection application id, absent while the conversion refused the given one.
    const std::optional<std::string>& appId() const { return appId_; }
    std::shared_ptr<ZodoruzSessionDelegate> sessionDelegate() const { return delegate_.lock(); }
    void setSessionDelegate(std::weak_ptr<ZodoruzSessionDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<std::string>& redirectURI() const { return redirectURI_; }
    bool userGetUserInfo() const { return userGetUserInfo_; }

    // The table of pending calls.
    void addAPIRequest(const std::shared_ptr<APIBase>& call);
    std::shared_ptr<APIBase> apiRequest(const std::string& key) const;
    std::size_t apiRequestCount() const { return apiRequests_.size(); }
    void cancelWithRequestKey(const std::optional<std::string>& key);
    void deleteAPIRequestBySeq(const std::string& key) override;

    // APIBaseTarget
    bool isZodoruzOAuthFacade() const override { return true; }
    // YES for an empty list; otherwise the session delegate's answer.
    bool zodoruzNeedPerformIncrAuth(const std::vector<std::string>& permissions) override;

    // The application id the library registered last (the registration of the current
    // application's process), absent before the process's first authorisation object.
    static std::optional<std::string> registeredAppId();

    // Testing
    // Told every creation as it happens, as "initWithAppId:andDelegate: <id>".
    static void setCallObserverForTesting(std::function<void(std::string_view call)> observer);

private:
    ZodoruzOAuth() = default;
    void appBecomeActive();

    std::map<std::string, std::shared_ptr<APIBase>> apiRequests_;
    std::optional<std::string> appId_;
    std::optional<std::string> redirectURI_;
    bool userGetUserInfo_ = false;
    std::weak_ptr<ZodoruzSessionDelegate> delegate_;
};
