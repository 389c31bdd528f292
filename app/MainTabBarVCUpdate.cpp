// The tab bar controller's update check. The request and the install step are the update
// client's; the tab bar reads the reply itself, shows its alerts with its own tags and stays
// silent when the check fails.

#include "app/MainTabBarVC.h"

#include "Common/categories/YRSafeCategory.h"
#include "Common/update/CheckUpdateClient.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSLog.h"

void MainTabBarVC::checkUpdate()
{
    // The blocks hold the controller weakly: a check whose controller has gone ends silently.
    const auto self = sharedAs<MainTabBarVC>();
    auto answered = platform::bindWeak(self, [](MainTabBarVC& tabs, const std::optional<std::string>& body) {
        ++tabs.finishedUpdateChecks_;
        tabs.handleUpdateReply(body);
    });
    auto failed = platform::bindWeak(self, [](MainTabBarVC& tabs) { ++tabs.finishedUpdateChecks_; });
    CheckUpdateClient::sendCheckRequest(std::move(answered), [failed = std::move(failed)](const platform::NSError&) {
        platform::NSLog("failure");
        failed();
    });
}

void MainTabBarVC::handleUpdateReply(const std::optional<std::string>& body)
{
    // Read with the safe accessors: a reply that is not a JSON object (an array, an error page,
    // nothing) is no update, and null or mistyped members read as absent instead of failing.
    const auto decoded = platform::NSJSONSerialization::JSONObjectWithData(body.value_or(std::string()),
        platform::NSJSONReadingMutableContainers);
    if (!decoded.hasValue() || !decoded.value().is_object())
        return;
    const auto& reply = decoded.value();
    if (YRSafeCategory::integerValueSafe(YRSafeCategory::stringForKeySafe(reply, "code")) != 0)
        return;
    const auto offer = CheckUpdateClient::offerFromData(
        YRSafeCategory::dictionaryForKeySafe(reply, "data").value_or(nlohmann::json::object()));
    newVersonURL_ = offer.downloadClientUrl;

    if (offer.updateStatus == CheckUpdateClient::optionalUpdate)
        showUpdateAlert(optionalUpdateAlertTag, offer.versionDesc);
    else if (offer.updateStatus == CheckUpdateClient::forcedUpdate)
        showUpdateAlert(forcedUpdateAlertTag, offer.versionDesc);
}

void MainTabBarVC::showUpdateAlert(long tag, const std::optional<std::string>& message)
{
    const auto self = std::static_pointer_cast<platform::UIAlertViewDelegate>(sharedAs<MainTabBarVC>());
    std::shared_ptr<platform::UIAlertView> alert;
    if (tag == optionalUpdateAlertTag)
        alert = platform::UIAlertView::create("版本升级:", message, self, std::string("忽略"), { "更新" });
    else
        alert = platform::UIAlertView::create("业务升级，您需更新后继续使用", message, self, std::nullopt, { "更新" });
    alert->setTag(tag);
    alert->show();
}

void MainTabBarVC::alertViewClickedButtonAtIndex(const std::shared_ptr<platform::UIAlertView>& alertView,
    long buttonIndex)
{
    if (!alertView)
        return;
    if (alertView->tag() == forcedUpdateAlertTag) {
        updateVersion();
    } else if (alertView->tag() == optionalUpdateAlertTag) {
        if (buttonIndex == 1)
            updateVersion();
        else if (buttonIndex == 0)
            platform::NSLog("忽略");
    }
}

void MainTabBarVC::updateVersion()
{
    newVersonURL_ = CheckUpdateClient::openInstallLink();
    exitApplication();
}

void MainTabBarVC::exitApplication() { CheckUpdateClient::exitApplication(); }
