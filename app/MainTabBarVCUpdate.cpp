// The tab bar controller's update check: the request, the reply and the install step.

#include "app/MainTabBarVC.h"

#include "Common/ServiceConfig.h"
#include "Common/YRSafeCategory.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/ProcessExit.h"
#include "platform/libs/AFHTTPSessionManager.h"
#include "platform/net/NSURL.h"
#include "platform/phone/UIApplication.h"

namespace {

constexpr char kPackageName[] = "com.test.fieldlarkmgr";
constexpr char kUpdatePath[] = "/download/updateClient";
constexpr char kManifestPath[] = "/getPlist/com.test.fieldlarkmgr.action";

enum UpdateStatus : long { Forced = 1, Optional = 3 };

std::string shortVersion()
{
    auto value = platform::NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

} // namespace

void MainTabBarVC::checkUpdate()
{
    const auto version = shortVersion();
    platform::NSLog("%@ %@", version, std::string(kPackageName));
    const nlohmann::json parameters = { { "os", "ios" }, { "packageName", kPackageName }, { "version", version } };
    const auto address = ServiceConfig::current().baseURL(ServiceConfig::Role::Update) + kUpdatePath;

    // The blocks hold the controller weakly: a check whose controller has gone ends silently.
    std::weak_ptr<MainTabBarVC> weak = sharedAs<MainTabBarVC>();
    platform::AFHTTPSessionManager::manager()->GET(
        address, parameters,
        [weak](const auto&, const std::optional<std::string>& body) {
            if (auto strong = weak.lock()) {
                ++strong->finishedUpdateChecks_;
                strong->handleUpdateReply(body);
            }
        },
        [weak](const auto&, const platform::NSError&) {
            platform::NSLog("failure");
            if (auto strong = weak.lock())
                ++strong->finishedUpdateChecks_;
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
    const auto data = YRSafeCategory::dictionaryForKeySafe(reply, "data").value_or(nlohmann::json::object());
    const auto versionDesc = YRSafeCategory::stringForKeySafe(data, "versionDesc");
    const auto updateStatus = YRSafeCategory::integerValueSafe(YRSafeCategory::stringForKeySafe(data, "updateStatus"));
    newVersonURL_ = YRSafeCategory::stringForKeySafe(data, "downloadClientUrl").value_or("(null)");

    if (updateStatus == Optional)
        showUpdateAlert(optionalUpdateAlertTag, versionDesc);
    else if (updateStatus == Forced)
        showUpdateAlert(forcedUpdateAlertTag, versionDesc);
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

void MainTabBarVC::alertViewClickedButtonAtIndex(const std::shared_ptr<platform::UIAlertView>& alertView, long buttonIndex)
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
    // The reply's address never decides what is installed: the manifest address is fixed.
    newVersonURL_ = ServiceConfig::current().baseURL(ServiceConfig::Role::UpdateManifest) + kManifestPath;
    const auto link = platform::NSURL::URLWithString("itms-services://?action=download-manifest&url=" + *newVersonURL_);
    if (auto application = platform::UIApplication::sharedApplication(); application && link)
        application->openURL(link);
    exitApplication();
}

void MainTabBarVC::exitApplication()
{
    platform::exit(0);
}
