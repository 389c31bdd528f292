#include "src/KWApi/KWApi.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSStringUTF16.h"
#include "src/KWApi/KWApiCommonContentObject.h"
#include "src/KWApi/KWApiDatastore.h"
#include "src/KWApi/KWApiDetail.h"
#include "src/KWApi/KWApiExtendObject.h"
#include "src/KWApi/KWApiLog.h"
#include "src/KWApi/KWApiMessage.h"
#include "src/KWApi/KWApiMessageAndUrlConverter.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/KWApiTask.h"
#include "src/KWApi/KWOpenApiUtility.h"
#include "src/KWApi/KWPluginMetadata.h"
#include "src/ZodoruzOpenApi_IOS/Common/ConfigManager.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCDataReport.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/KWApi/KWWebViewKit.h"
#include "src/ZodoruzOpenApi_IOS/ZDWebViewKit.h"

namespace {

// Send codes (KWApiSendResultCode).
constexpr int kFailed = -1;
constexpr int kSent = 0;
constexpr int kNotInstalled = 1;
constexpr int kNotSupported = 2;
constexpr int kTypeInvalid = 3;
constexpr int kContentNull = 4;
constexpr int kContentInvalid = 5;
constexpr int kNotRegistered = 6;
constexpr int kSentInBackground = 7;
constexpr int kVersionNeedUpdate = 8;
constexpr int kOrchardNoText = 10000;
constexpr int kOrchardNoImage = 10001;

bool probe(const char* address) { return KWOpenApiUtility::canOpenURL(platform::NSURL::URLWithString(address)); }

using KWApiDetail::length;

// To convert: the share URL, or 5 with the log line of a failed conversion.
std::shared_ptr<platform::NSURL> convert(const std::shared_ptr<KWApiMessage>& message)
{
    auto url = KWApiMessageUtil::URLWithMessage(message);
    if (!url)
        KWAPI_LOG("param error: illegal object param");
    return url;
}

int webShare(const std::shared_ptr<KWApiMessage>& message)
{
    if (!convert(message))
        return kContentInvalid;
    return KWWebViewKit::instance()->openWebKWShare(message);
}

void openInstallPage() { KWOpenApiUtility::openURL(platform::NSURL::URLWithString(KWApi::getKWInstallURL())); }

// The WPA and game routes: handed over when KW serves them, else a report and 2.
int specialRoute(const std::shared_ptr<KWApiMessage>& message, bool supported, int reportType, bool installPage)
{
    if (!supported) {
        TCDataReport::cgiStatisticReport(1, reportType);
        if (installPage)
            openInstallPage();
        return kNotSupported;
    }
    const auto url = convert(message);
    if (KWOpenApiUtility::openURL(url) != 0)
        openInstallPage();
    TCDataReport::cgiStatisticReport(0, reportType);
    return kSent;
}

bool isAcceptedObject(const KWApiObject* object)
{
    return isExactly<KWApiTextObject>(object) || isExactly<KWApiExtendObject>(object)
        || isExactly<KWApiImageObject>(object) || isKindOf<KWApiURLObject>(object)
        || isKindOf<KWApiCommonContentObject>(object) || isKindOf<KWApiPayObject>(object)
        || isExactly<KWApiAddFriendObject>(object) || isExactly<KWApiFileObject>(object)
        || isExactly<KWApiGroupTribeImageObject>(object);
}

std::optional<std::string> readResource(const std::string& name, const std::string& type)
{
    const auto path = platform::NSBundle::mainBundle()->pathForResource(name, type);
    if (!path)
        return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    auto text = bytes.str();
    if (text.empty())
        return std::nullopt;
    return text;
}

// The icon list of the first key that gives a non-empty one, a single name counting as a list.
std::vector<nlohmann::json> iconList(const nlohmann::json& info)
{
    for (const char* key : { "CFBundleIconFiles", "Icon files" }) {
        const auto found = info.find(key);
        if (found != info.end() && found->is_array() && !found->empty())
            return { found->begin(), found->end() };
    }
    for (const char* key : { "CFBundleIconFile", "Icon file" }) {
        const auto found = info.find(key);
        if (found != info.end() && found->is_string() && !found->get<std::string>().empty())
            return { *found };
    }
    return {};
}

std::map<std::string, std::string> iconFiles()
{
    const auto bundle = platform::NSBundle::mainBundle();
    auto list = iconList(bundle->localizedInfoDictionary());
    if (list.empty())
        list = iconList(bundle->infoDictionary());
    std::map<std::string, std::string> icons;
    for (const auto& entry : list) {
        if (icons.size() >= 2)
            break;
        if (!entry.is_string() || entry.get<std::string>().empty())
            continue;
        const std::string fileName = entry.get<std::string>();
        const auto dot = fileName.find('.');
        if (dot == std::string::npos)
            continue;
        const auto next = fileName.find('.', dot + 1);
        const std::string name = fileName.substr(0, dot);
        const std::string type
            = fileName.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1);
        if (auto bytes = readResource(name, type))
            icons[fileName] = std::move(*bytes);
    }
    if (icons.empty()) {
        if (auto bytes = readResource("icon", "png"))
            icons["icon.png"] = std::move(*bytes);
    }
    return icons;
}

std::optional<std::string> infoText(const nlohmann::json& info, const char* key)
{
    const auto found = info.find(key);
    if (found == info.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

} // namespace

void KWApi::registerZURidovorAppId(const std::optional<std::string>& appId)
{
    KWApiDatastore::instance()->setAppId(appId);
}

void KWApi::registerZURidovorOpenId(const std::optional<std::string>& openId)
{
    KWApiDatastore::instance()->setOpenId(openId);
}

void KWApi::registerKWUin(const std::optional<std::string>& uin) { KWApiDatastore::instance()->setUin(uin); }

void KWApi::registerAccessToken(const std::optional<std::string>& token)
{
    KWApiDatastore::instance()->setWebviewToken(token);
}

void KWApi::registerPluginWithId(const std::optional<std::string>& mkwAppId)
{
    const auto bundle = platform::NSBundle::mainBundle();
    auto record = KWPluginMetadata::create();
    record->setScheme(mkwAppId);
    record->setBundleIdentifier(bundle->bundleIdentifier());
    auto version = infoText(bundle->localizedInfoDictionary(), platform::kCFBundleVersionKey);
    if (!version)
        version = infoText(bundle->infoDictionary(), platform::kCFBundleVersionKey);
    record->setVersion(version);
    const auto name = TcApiTool::getAppDisplayName();
    record->setDisplayName(name);
    const auto store = KWApiDatastore::instance();
    store->setAppName(name);
    record->setIconFiles(iconFiles());
    store->registerWithMetadata(record);
    store->setScheme(mkwAppId);
}

bool KWApi::checkKWApiURLMessage(const std::shared_ptr<KWApiMessage>& message)
{
    if (!message)
        return false;
    const auto& object = message->object();
    if (!object) {
        KWAPI_LOG("param error: object is nil");
        return false;
    }
    if (message->type() == KWApiMessageTypeSendMessageToKWGroupTribe) {
        const auto title = length(object->title());
        const auto description = length(object->description());
        if (!object->title() || !object->description() || title < 4 || title > 25 || description < 10
            || description > 700)
            return false;
    } else {
        if (object->title() && length(object->title()) > 128) {
            KWAPI_LOG("param error: title is too long");
            return false;
        }
        if (object->description() && length(object->description()) > 512) {
            KWAPI_LOG("param error: description is too long");
            return false;
        }
    }
    const auto url = std::dynamic_pointer_cast<KWApiURLObject>(object);
    if (url && url->previewImageData() && url->previewImageData()->size() > 1048576) {
        KWAPI_LOG("param error: preview image data is too big");
        return false;
    }
    if ((!object->title() || object->title()->empty()) && object->cflag() != 8) {
        KWAPI_LOG("param error: title is nil");
        return false;
    }
    const auto address = url ? KWApiMessageAndUrlConverter::smartURLString(url->url()) : std::nullopt;
    if (!address || address->empty()) {
        KWAPI_LOG("param error: url is nil");
        return false;
    }
    if (length(address) > 1024) {
        KWAPI_LOG("param error: url is too long");
        return false;
    }
    return true;
}

void KWApi::showErrorWithWebView(const std::shared_ptr<KWApiMessage>& message)
{
    const bool favourite = message && message->object() && message->object()->cflag() == 8;
    const std::string address = std::string("http://") + TCOSDKEndpoints::kHomeHost
        + (favourite ? "/favorite/favorite_error.html" : "/favorite/share_error.html");
    ZDWebViewKit::initWithUrl(address, std::string("出错提示"), {})->open();
}

int KWApi::sendMessage(const std::shared_ptr<KWApiMessage>& message)
{
    // 1. The dispatch is for the main thread only: a call from elsewhere is the caller's fault.
    if (!platform::RunLoop::main().isMainThread()) {
        platform::NSLog("ZodoruzOpenApi must be called at main thread");
        return kFailed;
    }
    if (!message)
        return kFailed;
    const auto& object = message->object();
    const KWApiObject* o = object.get();

    // 2. The web-view switch.
    const auto config = ConfigManager::GetInstance();
    const int server = config->getServerSDKWebKWShare();
    if (server == 1 || (server == 0 && config->getThirdAppSDKWebKWShare() == 1)) {
        if (!convert(message))
            return kContentInvalid;
        const auto image = std::dynamic_pointer_cast<KWApiImageObject>(object);
        if (isKindOf<KWApiNewsObject>(o) || (image && !image->imageDataArray()))
            return KWWebViewKit::instance()->openSDKWebKWShare(message);
        return kNotSupported;
    }

    // 3. The data line.
    const uint64_t cflag = o ? o->cflag() : 0;
    if ((cflag == 8 || cflag == 16) && !isKWSupportApiForDataLine()) {
        showErrorWithWebView(message);
        return kVersionNeedUpdate;
    }

    // 4, 5. Chats and game groups.
    if (isKindOf<KWApiWPAObject>(o))
        return specialRoute(message, isKWSupportApiForWPA(), 16, true);
    if (isKindOf<KWApiGameConsortiumBindingGroupObject>(o))
        return specialRoute(message, isKWSupportApiForGameConsortiumBindingGroup(), 18, false);

    // 6. KW not installed.
    if (!isKWInstalled())
        return isKindOf<KWApiURLObject>(o) ? webShare(message) : kNotInstalled;

    // 7. The capability the object needs.
    if (isExactly<KWApiPayObject>(o)) {
        if (!isKWSupportApiForWallet())
            return kNotSupported;
    } else if (isExactly<KWApiAddFriendObject>(o)) {
        if (!isKWSupportAddFriend())
            return kNotSupported;
    } else if (!isKWSupportApi()) {
        return isKindOf<KWApiURLObject>(o) ? webShare(message) : kNotSupported;
    }

    // 8 - 10.
    const auto store = KWApiDatastore::instance();
    if (!store->scheme() || store->scheme()->empty())
        return kNotRegistered;
    const uint32_t type = message->type();
    if (type != KWApiMessageTypeResponseToShowMessage && type != KWApiMessageTypeResponseToGetMessage
        && type != KWApiMessageTypeSendMessageToKW && type != KWApiMessageTypeSendMessageToKWOrchard
        && type != KWApiMessageTypeSendMessageToKWGroupTribe) {
        KWAPI_LOG("parame error: illegal message type");
        return kTypeInvalid;
    }
    if (!o) {
        KWAPI_LOG("param error: nil object");
        return kContentNull;
    }

    // 11. Orchard takes URL objects only.
    if (type == KWApiMessageTypeSendMessageToKWOrchard) {
        if (!isKindOf<KWApiURLObject>(o)) {
            KWAPI_LOG("param error:orchard not support type");
            if (isExactly<KWApiTextObject>(o))
                return kOrchardNoText;
            if (isExactly<KWApiImageObject>(o))
                return kOrchardNoImage;
            return kNotSupported;
        }
        if (!isKWSupportOrchardShare()) {
            if (!convert(message))
                return kContentInvalid;
            cgiShareReportWithMessage(message, 3, 11, 2);
            return KWWebViewKit::instance()->openWebKWShare(message);
        }
    }

    // 12. Group tribes.
    if (type == KWApiMessageTypeSendMessageToKWGroupTribe && !isKWSupportKWGroupTribeShare())
        return kNotSupported;

    // 13. The objects KW takes.
    if (!isAcceptedObject(o)) {
        KWAPI_LOG("param error: illegal object type");
        return kContentInvalid;
    }

    // 14. A URL share whose preview is only an address fetches it first.
    if (const auto url = std::dynamic_pointer_cast<KWApiURLObject>(object)) {
        if (!checkKWApiURLMessage(message))
            return kContentInvalid;
        if (!message->isAssociatedWithTask() && url->previewImageURL() && !url->previewImageData()) {
            KWApiTaskDownloadURLObjectPreviewData::initWithURLMessage(message)->postOnMainThread();
            return kSentInBackground;
        }
    }

    // 15. The conversion, with the object as the thread's current share object.
    KWApiMessageAndUrlConverter::setCurrentShareObject(object);
    const auto url = convert(message);
    KWApiMessageAndUrlConverter::setCurrentShareObject(nullptr);
    if (!url)
        return kContentInvalid;

    // 16, 17.
    if (KWOpenApiUtility::openURL(url) != 0)
        return kFailed;
    if (cflag == 8)
        cgiShareReportWithMessage(message, 28, 21, 1);
    else if (cflag == 16)
        cgiShareReportWithMessage(message, 28, 22, 1);
    else
        cgiShareReportWithMessage(message, 3, 10, 1);
    return kSent;
}

std::shared_ptr<KWApiMessage> KWApi::handleOpenURL(const std::shared_ptr<platform::NSURL>& url)
{
    return KWApiMessageUtil::messageWithURL(url);
}

std::optional<std::vector<std::shared_ptr<KWApiAdItem>>> KWApi::getAdItemArray()
{
    return KWApiDatastore::instance()->getAdItemArray();
}

void KWApi::getKWUinOnlineStatues(const std::vector<std::string>& uins, std::weak_ptr<KWApiInterfaceDelegate> delegate)
{
    KWApiTaskGetKWUinOnlineStatues::initWithKWUins(uins, std::move(delegate))->postOnMainThread();
}

std::string KWApi::getKWInstallURL() { return TCOSDKEndpoints::kInstallPage; }

bool KWApi::openKWApp()
{
    const std::string scheme = KWApiDatastore::instance()->scheme().value_or("");
    return KWOpenApiUtility::openURL(platform::NSURL::URLWithString("mkw://sourceScheme=" + scheme)) == 0;
}

bool KWApi::joinGroup(const std::optional<std::string>& uin, const std::optional<std::string>& key)
{
    // The number and the key are escaped as query values: an "&" or "#" in them cannot change
    // the card KW shows.
    const std::string escapedKey = KWOpenApiUtility::escapeQueryValue(key.value_or(""));
    std::string address = "mkwapi://card/show_pslcard?src_type=internal&version=1&";
    if (uin && !uin->empty())
        address += "uin=" + KWOpenApiUtility::escapeQueryValue(*uin) + "&";
    address += "key=" + escapedKey + "&card_type=group&source=external";
    const auto url = platform::NSURL::URLWithString(address);
    if (!KWOpenApiUtility::canOpenURL(url))
        return false;
    KWOpenApiUtility::openURL(url);
    return true;
}

void KWApi::cgiShareReportWithMessage(const std::shared_ptr<KWApiMessage>& message, int acttype, int reporttype,
    int callsource)
{
    const KWApiObject* o = message ? message->object().get() : nullptr;
    int type = 0;
    if (isExactly<KWApiNewsObject>(o))
        type = 1;
    else if (isExactly<KWApiImageObject>(o))
        type = 2;
    else if (isExactly<KWApiAudioObject>(o))
        type = 3;
    else if (isExactly<KWApiTextObject>(o))
        type = 5;
    else
        return;
    TCDataReport::cgiShareReport(0, type, 0, acttype, 0, reporttype, callsource);
}

bool KWApi::isKWInstalled() { return probe("mkw://"); }
bool KWApi::isKWSupportApi() { return probe("mkwapi://"); }
bool KWApi::isKWSupportOrchardShare() { return probe("mkwopensdkapiV2://"); }
bool KWApi::isKWSupportApiForWallet() { return probe("mkwapiwallet://"); }
bool KWApi::isKWSupportAddFriend() { return probe("mkwopensdkfriend://"); }
bool KWApi::isKWSupportApiForWPA() { return probe("mkwwpa://"); }
bool KWApi::isKWSupportApiForGameConsortiumBindingGroup() { return probe("mkwgamebindinggroup://"); }
bool KWApi::isKWSupportApiForDataLine() { return probe("mkwopensdkdataline://"); }
bool KWApi::isKWSupportKWGroupTribeShare() { return probe("mkwopensdkgrouptribeshare://"); }
