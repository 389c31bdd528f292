/*
 * Checks the update host for a newer version of this package and acts on the reply. checkUpdate
 * sends the request through sendCheckRequest with blocks that hold the client, and handleReply or
 * handleFailure closes the delegate's HUD before anything else happens. A successful envelope is
 * read into an Offer, whose updateStatus chooses the optional alert, the up-to-date message or the
 * forced alert. Choosing "更新" in either alert opens the fixed manifest's install link and then
 * ends the process.
 */
#include "Common/update/CheckUpdateClient.h"

#include "Common/categories/UIAlertViewBlock.h"
#include "Common/categories/YRSafeCategory.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ServiceConfig.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/ProcessExit.h"
#include "platform/libs/AFHTTPSessionManager.h"
#include "platform/net/NSURL.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIAlertView.h"

namespace {

constexpr char kUpdatePackageName[] = "com.test.fieldlarkmgr";
constexpr char kUpdateCheckPath[] = "/download/updateClient";
constexpr char kUpdateManifestPath[] = "/getPlist/com.test.fieldlarkmgr.action";
constexpr char kUpdateInstallLink[] = "itms-services://?action=download-manifest&url=";
constexpr char kUpdateButtonTitle[] = "更新";

std::string updateShortVersion()
{
    auto value = platform::NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
    // A missing or non-string version key sends an empty version instead of failing the request.
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

} // namespace

std::shared_ptr<CheckUpdateClient> CheckUpdateClient::create()
{
    return std::shared_ptr<CheckUpdateClient>(new CheckUpdateClient());
}

void CheckUpdateClient::sendCheckRequest(std::function<void(const std::optional<std::string>& body)> success,
    std::function<void(const platform::NSError& error)> failure)
{
    const auto version = updateShortVersion();
    platform::NSLog("%@ %@", version, std::string(kUpdatePackageName));
    const nlohmann::json parameters
        = { { "os", "ios" }, { "packageName", kUpdatePackageName }, { "version", version } };
    // The address is the update role's base URL followed by the check path.
    const auto address = ServiceConfig::current().baseURL(ServiceConfig::Role::Update) + kUpdateCheckPath;
    platform::AFHTTPSessionManager::manager()->GET(
        address, parameters,
        [success = std::move(success)](const auto&, const std::optional<std::string>& body) { success(body); },
        [failure = std::move(failure)](const auto&, const platform::NSError& error) { failure(error); });
}

CheckUpdateClient::Offer CheckUpdateClient::offerFromData(const nlohmann::json& data)
{
    Offer offer;
    offer.versionDesc = YRSafeCategory::stringForKeySafe(data, "versionDesc");
    // updateStatus is read as a string and then converted to an integer; any value other than 1, 2
    // or 3 reaches the default case in handleReply.
    offer.updateStatus = YRSafeCategory::integerValueSafe(YRSafeCategory::stringForKeySafe(data, "updateStatus"));
    // An absent address becomes the text "(null)", so newVersonURL_ holds a value after every
    // successful reply until updateVersion replaces it.
    offer.downloadClientUrl = YRSafeCategory::stringForKeySafe(data, "downloadClientUrl").value_or("(null)");
    return offer;
}

std::string CheckUpdateClient::openInstallLink()
{
    const auto manifest = ServiceConfig::current().baseURL(ServiceConfig::Role::UpdateManifest) + kUpdateManifestPath;
    // When the link cannot be built or there is no application, nothing opens, but the manifest
    // address is still returned.
    const auto link = platform::NSURL::URLWithString(kUpdateInstallLink + manifest);
    if (auto application = platform::UIApplication::sharedApplication(); application && link)
        application->openURL(link);
    return manifest;
}

void CheckUpdateClient::exitApplication() { platform::exit(0); }

void CheckUpdateClient::checkUpdate()
{
    // The blocks keep the client until the reply, as the caller's check needs it then.
    sendCheckRequest([self = shared_from_this()](const std::optional<std::string>& body) { self->handleReply(body); },
        [self = shared_from_this()](const platform::NSError&) { self->handleFailure(); });
}

void CheckUpdateClient::handleReply(const std::optional<std::string>& body)
{
    // The HUD closes before the body is decoded, so it closes for a success, a refusal and a
    // damaged body alike.
    if (auto delegate = delegate_.lock())
        delegate->closeHudView();
    // A missing body is decoded as empty text, which does not decode into an object, so it ends as
    // a failed check.
    const auto decoded = platform::NSJSONSerialization::JSONObjectWithData(body.value_or(std::string()),
        platform::NSJSONReadingMutableContainers);
    const std::optional<nlohmann::json> reply = decoded.hasValue() ? std::optional(decoded.value()) : std::nullopt;
    platform::NSLog("版本升级:%@", HVKReplyEnvelope::message(reply));

    // Only a successful envelope is an answer; a refusal, an error page or a damaged body is a
    // failed check, never "up to date".
    if (!HVKReplyEnvelope::isSuccess(reply)) {
        if (auto delegate = delegate_.lock())
            delegate->checkUpdateFinishedWithMsg(checkFailedMessage);
        return;
    }
    const auto offer = offerFromData(HVKReplyEnvelope::dataDictionary(reply).value_or(nlohmann::json::object()));
    newVersonURL_ = offer.downloadClientUrl;
    switch (offer.updateStatus) {
    case optionalUpdate:
        optionUpdateWithMsg(offer.versionDesc);
        break;
    case noUpdate:
        NotNeedUpdate();
        break;
    case forcedUpdate:
        forceUpdateWithMsg(offer.versionDesc);
        break;
    // Any other status closes the HUD but sends the delegate no message and shows no alert.
    default:
        break;
    }
}

void CheckUpdateClient::handleFailure()
{
    // Without a live delegate a failed check passes unseen, with no HUD to close and no message.
    if (auto delegate = delegate_.lock()) {
        delegate->closeHudView();
        delegate->checkUpdateFinishedWithMsg(checkFailedMessage);
    }
}

void CheckUpdateClient::optionUpdateWithMsg(const std::optional<std::string>& msg)
{
    showUpdateAlert("版本升级:", msg, true);
}

void CheckUpdateClient::forceUpdateWithMsg(const std::optional<std::string>& msg)
{
    showUpdateAlert("业务升级，您需更新后继续使用", msg, false);
}

void CheckUpdateClient::NotNeedUpdate()
{
    if (auto delegate = delegate_.lock())
        delegate->checkUpdateFinishedWithMsg(notNeedUpdateMessage);
}

void CheckUpdateClient::updateVersion()
{
    // The stored address becomes the manifest address, replacing the one the reply carried.
    newVersonURL_ = openInstallLink();
    // The exit follows straight after the open is requested, so the update alert is the last thing
    // the person sees.
    exitApplication();
}

void CheckUpdateClient::showUpdateAlert(const char* title, const std::optional<std::string>& msg, bool canIgnore)
{
    auto alert = UIAlertViewBlock::alertWithTitle(std::string(title), msg);
    // Only the optional alert gets "忽略", placed before "更新"; the forced alert has "更新" alone.
    if (canIgnore)
        alert->addButtonWithTitle("忽略");
    alert->addButtonWithTitle(kUpdateButtonTitle);
    // The alert's block keeps the client: "更新" still installs when the caller has let it go.
    UIAlertViewBlock::handleBlock(alert, [self = shared_from_this()](long, const std::string& buttonTitle) {
        // Matching on the title rather than the button index keeps this correct whether or not
        // "忽略" was added first.
        if (buttonTitle == kUpdateButtonTitle)
            self->updateVersion();
    });
    alert->show();
}
