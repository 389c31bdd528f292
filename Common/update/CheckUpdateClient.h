#pragma once

// The update check. It asks the update host whether a newer version of this package exists,
// offers an optional update ("忽略" or "更新") or imposes a forced one ("更新" only) in an alert,
// and, when the person chooses "更新", opens the enterprise-install link of the package's fixed
// manifest and ends the application so the system can replace it. The delegate hears
// `closeHudView` first when the check ends, then the message to show: "当前已是最新版本,不需要更新"
// when no update is offered, "升级检测失败" when the check failed — a transport failure or any
// reply that is not a successful envelope (a refusing or missing `code`, a body that is not a JSON
// object).
//
// The request and the install step are shared with the tab bar's own check (MainTabBarVC), which
// reads the reply in its own way.
//
// The caller owns the client; a check in flight keeps it alive until the reply. The delegate is
// held weakly: one that has gone hears nothing, and the alerts appear all the same. Main thread
// only.
//
//   client = CheckUpdateClient::create();
//   client->setDelegate(weak_from_this());
//   client->checkUpdate();

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Common/update/CheckUpdateFinishedDelegate.h"

namespace platform {
class NSError;
class NSURLSessionDataTask;
} // namespace platform

class CheckUpdateClient : public std::enable_shared_from_this<CheckUpdateClient> {
public:
    // updateStatus values of the reply.
    static constexpr long forcedUpdate = 1;
    static constexpr long noUpdate = 2;
    static constexpr long optionalUpdate = 3;

    static constexpr char notNeedUpdateMessage[] = "当前已是最新版本,不需要更新";
    static constexpr char checkFailedMessage[] = "升级检测失败";

    // What the reply's `data` offers.
    struct Offer {
        std::optional<std::string> versionDesc;
        long updateStatus = 0;
        // `downloadClientUrl` written with "%@" ("(null)" when absent).
        std::string downloadClientUrl;
    };

    // -[CheckUpdateClient init]
    static std::shared_ptr<CheckUpdateClient> create();

    CheckUpdateClient(const CheckUpdateClient&) = delete;
    CheckUpdateClient& operator=(const CheckUpdateClient&) = delete;

    void checkUpdate();
    void optionUpdateWithMsg(const std::optional<std::string>& msg);
    void forceUpdateWithMsg(const std::optional<std::string>& msg);
    void NotNeedUpdate();
    void updateVersion();
    // Ends the application with status 0 (through the platform's exit, which the phone turns into
    // the end of the application's process).
    static void exitApplication();

    std::shared_ptr<CheckUpdateFinishedDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<CheckUpdateFinishedDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<std::string>& newVersonURL() const { return newVersonURL_; }

    // Shared with the tab bar's check.
    // Sends the check for this package and the bundle's short version; exactly one of the blocks
    // runs, on the main queue.
    static void sendCheckRequest(std::function<void(const std::optional<std::string>& body)> success,
        std::function<void(const platform::NSError& error)> failure);
    // Reads the offer from the reply's `data` with the safe accessors.
    static Offer offerFromData(const nlohmann::json& data);
    // Opens the install link of the fixed manifest (the reply's address never decides what is
    // installed); answers the manifest address.
    static std::string openInstallLink();

    // The reply handling, apart from the request.
    void handleReply(const std::optional<std::string>& body);
    void handleFailure();

protected:
    CheckUpdateClient() = default;

private:
    void showUpdateAlert(const char* title, const std::optional<std::string>& msg, bool canIgnore);

    std::optional<std::string> newVersonURL_;
    std::weak_ptr<CheckUpdateFinishedDelegate> delegate_;
};
