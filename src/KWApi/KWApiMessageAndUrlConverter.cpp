/*
 * Turns share messages into the URLs that KW opens, and turns the URLs KW opens the application
 * with back into messages. urlWithMessage checks the title and description limits, then picks one
 * builder by the object's class. Each builder validates its object, hands large bytes to the
 * pasteboard record through setPasteBoardPrevImageData, fills a KWQueryItems map and passes it to
 * a route finisher, which adds the route keys and builds the URL. Going the other way,
 * messageWithUrlNoClipboard decodes the URL and dispatches on host and path, and getObjectByUrl
 * rebuilds an object from Base64 query values plus that pasteboard record. The datastore singleton
 * supplies the scheme, names, ids and the pasteboard, and a thread-local current share object
 * supplies the share route's cflag.
 */
#include "src/KWApi/KWApiMessageAndUrlConverter.h"

#include <cstdlib>

#include "platform/device/NSKeyedArchiver.h"
#include "platform/foundation/NSStringUTF16.h"
#include "src/KWApi/KWApiCommonContentObject.h"
#include "src/KWApi/KWApiDatastore.h"
#include "src/KWApi/KWApiDetail.h"
#include "src/KWApi/KWApiExtendObject.h"
#include "src/KWApi/KWApiLog.h"
#include "src/KWApi/KWApiMessage.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/KWApiURLObject.h"
#include "src/KWApi/KWOpenApiUtility.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/KWApi/KWWebViewKit.h"

namespace {

// Byte limits for data (5 MiB) and previews (1 MiB), compared against std::string::size, so raw
// bytes are counted. The length limits below are checked with KWApiDetail::length or
// platform::NSString::length instead.
constexpr std::size_t kMaxDataBytes = 5242880;
constexpr std::size_t kMaxPreviewBytes = 1048576;
constexpr unsigned long kMaxTextLength = 1536;
constexpr unsigned long kMaxTitleLength = 128;
constexpr unsigned long kMaxDescriptionLength = 512;
constexpr unsigned long kMaxURLLength = 1024;

// Each thread keeps its own copy, so one thread setting the object does not affect another. On a
// thread that never set it, the value stays null and urlWithQueryItem adds no cflag.
thread_local std::shared_ptr<KWApiObject> currentObject;

using KWApiDetail::length;

// An absent value and an empty string both count as empty, so a present but empty text, data or id
// fails the nil checks.
bool isEmpty(const std::optional<std::string>& value) { return !value || value->empty(); }

// An absent value is never too big, so an optional preview passes the size checks.
bool tooBig(const std::optional<std::string>& bytes, std::size_t limit) { return bytes && bytes->size() > limit; }

// For raw values that go into the query as escaped text rather than Base64.
std::string raw(const std::string& value) { return KWOpenApiUtility::escapeQueryValue(value); }

std::optional<std::string> b64(const std::optional<std::string>& text)
{
    return KWOpenApiUtility::base64EncodedStringWithUTF8String(text);
}

// When the encoder yields no value, the key is left untouched, so an earlier entry under the same
// key stays.
void putB64(KWQueryItems& query, const std::string& key, const std::optional<std::string>& text)
{
    if (auto value = b64(text))
        query[key] = std::move(*value);
}

std::shared_ptr<KWApiDatastore> store() { return KWApiDatastore::instance(); }

// The keys every object of the share route carries.
KWQueryItems shareQuery(const std::string& fileType, bool onPasteboard, const KWApiObject& object)
{
    KWQueryItems query;
    query["src_type"] = "app";
    query["version"] = "1";
    query["file_type"] = fileType;
    query["callback_type"] = "scheme";
    if (const auto& scheme = store()->scheme())
        query["callback_name"] = raw(*scheme);
    if (onPasteboard)
        query["objectlocation"] = "pasteboard";
    KWApiMessageAndUrlConverter::setTitle(object.title(), object.description(), store()->appName(), query);
    return query;
}

bool checkPreview(const std::optional<std::string>& preview)
{
    // An absent preview passes. A preview of 1048577 bytes fails, while 1048576 bytes passes.
    if (tooBig(preview, kMaxPreviewBytes)) {
        KWAPI_LOG("param error: preview image data is too big");
        return false;
    }
    return true;
}

// The bytes of an extend, image or file object: present, and within 5 MiB with a preview within
// 1 MiB; each failure writes its own line.
bool checkData(const std::optional<std::string>& data, const std::optional<std::string>& preview, const char* nilLine,
    const char* bigLine)
{
    // Checked in order: empty, then too big, then the preview. The first failure logs its caller's
    // line and stops. For example, empty data logs nilLine and never reaches the preview check.
    if (isEmpty(data)) {
        KWAPI_LOG(nilLine);
        return false;
    }
    if (tooBig(data, kMaxDataBytes)) {
        KWAPI_LOG(bigLine);
        return false;
    }
    return checkPreview(preview);
}

void addRegisteredScheme(KWQueryItems& query, bool withSource)
{
    // Nothing is added when no scheme is registered. With withSource set, src_type and version are
    // also written, but only inside this branch.
    if (const auto& scheme = store()->scheme()) {
        query["callback_type"] = "scheme";
        query["callback_name"] = raw(*scheme);
        if (withSource) {
            query["src_type"] = "app";
            query["version"] = "1";
        }
    }
}

std::optional<std::string> appDisplayName()
{
    // An empty display name becomes absent, so the callers' fallbacks or skips apply to it exactly
    // as they do to a missing one.
    auto name = TcApiTool::getAppDisplayName();
    if (name && name->empty())
        return std::nullopt;
    return name;
}

std::string fileTypeOf(int32_t targetContentType)
{
    // Any target content type outside the four listed values is sent as file_type "unknown".
    switch (targetContentType) {
    case KWApiURLTargetTypeNotSpecified:
        return "url";
    case KWApiURLTargetTypeAudio:
        return "audio";
    case KWApiURLTargetTypeVideo:
        return "video";
    case KWApiURLTargetTypeNews:
        return "news";
    default:
        return "unknown";
    }
}

std::optional<std::string> bytesOf(const nlohmann::json& record, const char* key)
{
    // A missing key gives no bytes. A present key is converted by KWApiDetail::bytesOf.
    const auto found = record.find(key);
    return found == record.end() ? std::nullopt : KWApiDetail::bytesOf(*found);
}

std::optional<std::string> decodedText(const KWApiURLDecoder& decoder, const std::string& key)
{
    // A missing query key gives no text. A present value goes through UTF8StringWithBase64String,
    // which undoes the Base64 that putB64 applied when the URL was built.
    const auto value = decoder.value(key);
    return value ? KWOpenApiUtility::UTF8StringWithBase64String(*value) : std::nullopt;
}

} // namespace

void KWApiMessageAndUrlConverter::setCurrentShareObject(std::shared_ptr<KWApiObject> object)
{
    currentObject = std::move(object);
}

const std::shared_ptr<KWApiObject>& KWApiMessageAndUrlConverter::currentShareObject() { return currentObject; }

// A null message returns null without a log line. A message with no object logs and returns null.
NSURLRef KWApiMessageAndUrlConverter::urlWithMessage(const std::shared_ptr<KWApiMessage>& message)
{
    if (!message)
        return nullptr;
    const auto& object = message->object();
    if (!object) {
        KWAPI_LOG("param error: object is nil");
        return nullptr;
    }
    const uint32_t type = message->type();
    // Group tribe messages need both title and description present, with the title length between
    // 4 and 25 and the description length between 10 and 700. A 3-character title or a 9-character
    // description fails without a log line. Other types only cap the title at 128 and the
    // description at 512, and absent values pass.
    if (type == KWApiMessageTypeSendMessageToKWGroupTribe) {
        const auto title = length(object->title());
        const auto description = length(object->description());
        if (!object->title() || !object->description() || title < 4 || title > 25 || description < 10
            || description > 700)
            return nullptr;
    } else {
        if (length(object->title()) > kMaxTitleLength) {
            KWAPI_LOG("param error: title is too long");
            return nullptr;
        }
        if (length(object->description()) > kMaxDescriptionLength) {
            KWAPI_LOG("param error: description is too long");
            return nullptr;
        }
    }
    // Only the URL test is a kind-of test. The other tests match the exact class, so a subclass of
    // those classes finds no builder here and gets null. Subclasses of the URL object reach
    // urlWithURLObject, which checks for audio and video itself.
    const KWApiObject* o = object.get();
    if (isExactly<KWApiTextObject>(o))
        return urlWithTextObject(static_cast<const KWApiTextObject&>(*o), type);
    if (isExactly<KWApiExtendObject>(o))
        return urlWithExtendObject(static_cast<const KWApiExtendObject&>(*o), type);
    if (isExactly<KWApiImageObject>(o))
        return urlWithImageObject(static_cast<const KWApiImageObject&>(*o), type);
    if (isKindOf<KWApiURLObject>(o))
        return urlWithURLObject(static_cast<const KWApiURLObject&>(*o), type);
    if (isExactly<KWApiCommonContentObject>(o))
        return urlWithCommonContentObject(static_cast<const KWApiCommonContentObject&>(*o), type);
    if (isExactly<KWApiPayObject>(o))
        return urlWithPayObject(static_cast<const KWApiPayObject&>(*o), type);
    if (isExactly<KWApiWPAObject>(o))
        return urlWithWPAObject(static_cast<const KWApiWPAObject&>(*o), type);
    if (isExactly<KWApiFileObject>(o))
        return urlWithFileObject(static_cast<const KWApiFileObject&>(*o), type);
    if (isExactly<KWApiAddFriendObject>(o))
        return urlWithAddFriendObject(static_cast<const KWApiAddFriendObject&>(*o), type);
    if (isExactly<KWApiGameConsortiumBindingGroupObject>(o))
        return urlWithApiGameConsortiumBindingGroupObject(static_cast<const KWApiGameConsortiumBindingGroupObject&>(*o),
            type);
    if (isExactly<KWApiGroupTribeImageObject>(o))
        return urlWithGroupTribeImageObject(static_cast<const KWApiGroupTribeImageObject&>(*o), type);
    return nullptr;
}

NSURLRef KWApiMessageAndUrlConverter::urlWithTextObject(const KWApiTextObject& object, uint32_t type)
{
    // The text must be present and non-empty and at most 1536 long. It travels in the URL as
    // Base64 under file_data, not on the pasteboard.
    if (isEmpty(object.text())) {
        KWAPI_LOG("param error: text is nil");
        return nullptr;
    }
    if (length(object.text()) > kMaxTextLength) {
        KWAPI_LOG("param error: text is too long");
        return nullptr;
    }
    auto query = shareQuery("text", false, object);
    putB64(query, "file_data", object.text());
    return urlWithQueryItem(std::move(query), type);
}

NSURLRef KWApiMessageAndUrlConverter::urlWithExtendObject(const KWApiExtendObject& object, uint32_t type)
{
    // All checks run before the pasteboard record is handed over, so a rejected object leaves the
    // datastore as it was.
    if (!checkData(object.data(), object.previewImageData(), "param error: data is nil",
            "param error: data is too big"))
        return nullptr;
    setPasteBoardPrevImageData(object.previewImageData(), object.data(), object.imageDataArray());
    return urlWithQueryItem(shareQuery("localFile", true, object), type);
}

NSURLRef KWApiMessageAndUrlConverter::urlWithImageObject(const KWApiImageObject& object, uint32_t type)
{
    // Same path as the extend object, with file_type "img" in place of "localFile".
    if (!checkData(object.data(), object.previewImageData(), "param error: image data is nil",
            "param error: image data is too big"))
        return nullptr;
    setPasteBoardPrevImageData(object.previewImageData(), object.data(), object.imageDataArray());
    return urlWithQueryItem(shareQuery("img", true, object), type);
}

NSURLRef KWApiMessageAndUrlConverter::urlWithGroupTribeImageObject(const KWApiGroupTribeImageObject& object,
    uint32_t type)
{
    // Unlike the image object, the data may be empty here. Only its size and the preview's size
    // are checked.
    if (tooBig(object.data(), kMaxDataBytes)) {
        KWAPI_LOG("param error: image data is too big");
        return nullptr;
    }
    if (!checkPreview(object.previewImageData()))
        return nullptr;
    // The tribe's id must read as a positive number (its leading digits, as the design reads it).
    if (!object.bid() || std::strtoll(object.bid()->c_str(), nullptr, 10) <= 0)
        return nullptr;
    // Runs only after the id check, so a tribe object with a non-positive id never reaches the
    // pasteboard. Its id and name go as Base64 under their own keys, next to the shared image
    // keys.
    setPasteBoardPrevImageData(object.previewImageData(), object.data(), object.imageDataArray());
    auto query = shareQuery("img", true, object);
    if (!isEmpty(object.bid()))
        putB64(query, "groupTribe_bid", object.bid());
    if (!isEmpty(object.bname()))
        putB64(query, "groupTribe_name", object.bname());
    return urlWithQueryItem(std::move(query), type);
}

NSURLRef KWApiMessageAndUrlConverter::urlWithFileObject(const KWApiFileObject& object, uint32_t type)
{
    // The preview, data and image list go to the pasteboard. The file name is escaped raw, and an
    // absent name is sent as an empty value.
    if (!checkData(object.data(), object.previewImageData(), "param error: image data is nil",
            "param error: image data is too big"))
        return nullptr;
    setPasteBoardPrevImageData(object.previewImageData(), object.data(), object.imageDataArray());
    auto query = shareQuery("file", true, object);
    query["fileName"] = raw(object.fileName().value_or(""));
    return urlWithQueryItem(std::move(query), type);
}

NSURLRef KWApiMessageAndUrlConverter::urlWithURLObject(const KWApiURLObject& object, uint32_t type)
{
    // The title may be empty only when cflag equals 8. The URL text must be non-empty and at most
    // 1024 long. Only the preview goes to the pasteboard, with no file data or image list.
    if (!checkPreview(object.previewImageData()))
        return nullptr;
    if (isEmpty(object.title()) && object.cflag() != 8) {
        KWAPI_LOG("param error: title is nil");
        return nullptr;
    }
    const auto address = smartURLString(object.url());
    if (isEmpty(address)) {
        KWAPI_LOG("param error: url is nil");
        return nullptr;
    }
    if (length(address) > kMaxURLLength) {
        KWAPI_LOG("param error: url is too long");
        return nullptr;
    }
    setPasteBoardPrevImageData(object.previewImageData(), std::nullopt, std::nullopt);
    auto query = shareQuery(fileTypeOf(object.targetContentType()), true, object);
    setURL(object.url(), "url", query);
    setURL(object.previewImageURL(), "previewimageUrl", query);
    // Audio and video objects also send their flash URL, Base64-encoded under "flashurl". Other
    // URL subclasses send only url and previewimageUrl.
    if (const auto audio = dynamic_cast<const KWApiAudioObject*>(&object))
        setURL(audio->flashURL(), "flashurl", query);
    else if (const auto video = dynamic_cast<const KWApiVideoObject*>(&object))
        setURL(video->flashURL(), "flashurl", query);
    return urlWithQueryItem(std::move(query), type);
}

NSURLRef KWApiMessageAndUrlConverter::urlWithCommonContentObject(const KWApiCommonContentObject& object, uint32_t type)
{
    // The preview is required, and at least one text or picture must be present. There may be at
    // most one text (length at most 1536) and at most one picture (at most 5242880 bytes). For
    // example, a preview with two texts fails on the count check. Every failure after the first
    // returns null without a log line.
    const auto& texts = object.textArray();
    const auto& pictures = object.pictureDataArray();
    const bool noTexts = !texts || texts->empty();
    const bool noPictures = !pictures || pictures->empty();
    if (isEmpty(object.previewImageData()) || (noTexts && noPictures)) {
        KWAPI_LOG("param error: image data is nil");
        return nullptr;
    }
    if (!checkPreview(object.previewImageData()))
        return nullptr;
    if (length(object.title()) > kMaxTitleLength || (texts && texts->size() > 1) || (pictures && pictures->size() > 1))
        return nullptr;
    if (texts) {
        for (const auto& text : *texts) {
            if (platform::NSString::length(text) > kMaxTextLength)
                return nullptr;
        }
    }
    if (pictures) {
        for (const auto& picture : *pictures) {
            if (picture.size() > kMaxDataBytes)
                return nullptr;
        }
    }
    // The whole content is archived from toDictionary and handed over as the record's file data,
    // with no separate preview. getObjectByUrl later rebuilds the object from that record. An
    // archiving error returns null before the pasteboard is touched.
    auto archive = platform::NSKeyedArchiver::archivedDataWithRootObject(object.toDictionary());
    if (archive.hasError())
        return nullptr;
    setPasteBoardPrevImageData(std::nullopt, archive.value(), std::nullopt);
    return urlWithQueryItem(shareQuery("common", true, object), type);
}

NSURLRef KWApiMessageAndUrlConverter::urlWithPayObject(const KWApiPayObject& object, uint32_t type)
{
    // The pay route builds its own query without file_type and without a pasteboard record. The
    // order number and app info are required and escaped raw, and callback_name is added only when
    // a scheme is registered.
    if (isEmpty(object.OrderNo())) {
        KWAPI_LOG("param error: PayID is nil");
        return nullptr;
    }
    if (isEmpty(object.AppInfo())) {
        KWAPI_LOG("param error: PayAppInfo is nil");
        return nullptr;
    }
    KWQueryItems query;
    query["src_type"] = "app";
    query["version"] = "1";
    query["callback_type"] = "scheme";
    query["order_no"] = raw(*object.OrderNo());
    query["app_info"] = raw(*object.AppInfo());
    if (const auto& scheme = store()->scheme())
        query["callback_name"] = raw(*scheme);
    setTitle(object.title(), object.description(), store()->appName(), query);
    return urlWithQueryItemForPay(std::move(query), type);
}

NSURLRef KWApiMessageAndUrlConverter::urlWithWPAObject(const KWApiWPAObject& object, uint32_t type)
{
    // The WPA route requires the uin. thirdAppDisplayName is the application's display name, or
    // the fixed fallback text when the name is absent or empty. The three-argument setTitle then
    // adds only title and description.
    if (isEmpty(object.uin())) {
        KWAPI_LOG("param error: uin is nil");
        return nullptr;
    }
    KWQueryItems query;
    query["chat_type"] = "wpa";
    query["src_type"] = "app";
    query["version"] = "1";
    query["uin"] = raw(*object.uin());
    addRegisteredScheme(query, false);
    putB64(query, "thirdAppDisplayName", appDisplayName().value_or("返回"));
    setTitle(object.title(), object.description(), query);
    return urlWithQueryItemForWPA(std::move(query), type);
}

NSURLRef KWApiMessageAndUrlConverter::urlWithAddFriendObject(const KWApiAddFriendObject& object, uint32_t type)
{
    // The open id is required. A present subID is sent even when empty, but the remark only when
    // non-empty. openId comes from the datastore, and the display name is skipped when the
    // application has none.
    if (isEmpty(object.openID())) {
        KWAPI_LOG("urlWithAddFriendObject param error: openID is nil");
        return nullptr;
    }
    KWQueryItems query;
    query["addfriend_to_openid"] = raw(*object.openID());
    if (object.subID())
        query["addfriend_sourceid"] = raw(*object.subID());
    if (!isEmpty(object.remark()))
        putB64(query, "addfriend_remark", object.remark());
    if (const auto& openId = store()->openId())
        query["openId"] = raw(*openId);
    addRegisteredScheme(query, true);
    if (const auto name = appDisplayName())
        putB64(query, "addfriend_displayname", name);
    setTitle(object.title(), object.description(), query);
    return urlWithQueryItemForAddFriend(std::move(query), type);
}

NSURLRef KWApiMessageAndUrlConverter::
    urlWithApiGameConsortiumBindingGroupObject(const KWApiGameConsortiumBindingGroupObject& object, uint32_t type)
{
    // This route checks nothing. Each raw value is added only when present, and the object's own
    // display name wins over the application's.
    KWQueryItems query;
    if (const auto& openId = store()->openId())
        query["openId"] = raw(*openId);
    if (const auto& appId = store()->appId())
        query["appid"] = raw(*appId);
    if (object.signature())
        query["signature"] = raw(*object.signature());
    if (object.unionid())
        query["unionid"] = raw(*object.unionid());
    if (object.zoneID())
        query["zoneid"] = raw(*object.zoneID());
    if (object.appDisplayName())
        putB64(query, "displayName", object.appDisplayName());
    else if (const auto name = appDisplayName())
        putB64(query, "displayName", name);
    addRegisteredScheme(query, true);
    setTitle(object.title(), object.description(), query);
    return urlWithQueryItemForGameBindingGroup(std::move(query), type);
}

NSURLRef KWApiMessageAndUrlConverter::urlWithQueryItem(KWQueryItems query, uint32_t type)
{
    // Type 4 is marked as the application's response. Types 5, 7 and 8 set shareType to 0, 1 and
    // 2. Other types send no shareType. openId and uin come from the datastore, and cflag comes
    // from this thread's current share object.
    if (type == KWApiMessageTypeResponseToGetMessage)
        query["messagetype"] = "responsefromapp";
    if (type == KWApiMessageTypeSendMessageToKW)
        query["shareType"] = "0";
    else if (type == KWApiMessageTypeSendMessageToKWOrchard)
        query["shareType"] = "1";
    else if (type == KWApiMessageTypeSendMessageToKWGroupTribe)
        query["shareType"] = "2";
    const auto s = store();
    if (s->openId())
        query["openId"] = raw(*s->openId());
    if (s->uin())
        query["uin"] = raw(*s->uin());
    if (s->isKWSupportApiGeneralPastboard())
        query["generalpastboard"] = "1";
    if (const auto& current = currentShareObject())
        query["cflag"] = std::to_string(current->cflag());
    return KWApiURLEncoder::urlWithScheme("mkwapi", "share", "/to_fri", query);
}

NSURLRef KWApiMessageAndUrlConverter::urlWithQueryItemForPay(KWQueryItems query, uint32_t type)
{
    // Only type 4 adds a key on the pay route. The WPA, add-friend and game routes below ignore
    // the type.
    if (type == KWApiMessageTypeResponseToGetMessage)
        query["messagetype"] = "responsefromapp";
    return KWApiURLEncoder::urlWithScheme("mkwapiwallet", "wallet", "/pay", query);
}

NSURLRef KWApiMessageAndUrlConverter::urlWithQueryItemForWPA(KWQueryItems query, uint32_t /*type*/)
{
    return KWApiURLEncoder::urlWithScheme("mkwwpa", "im", "/chat", query);
}

NSURLRef KWApiMessageAndUrlConverter::urlWithQueryItemForAddFriend(KWQueryItems query, uint32_t /*type*/)
{
    return KWApiURLEncoder::urlWithScheme("mkwopensdkfriend", "friend", "/addfriend", query);
}

NSURLRef KWApiMessageAndUrlConverter::urlWithQueryItemForGameBindingGroup(KWQueryItems query, uint32_t /*type*/)
{
    return KWApiURLEncoder::urlWithScheme("mkwgamebindinggroup", "game", "/bindinggroup", query);
}

void KWApiMessageAndUrlConverter::setTitle(const std::optional<std::string>& title,
    const std::optional<std::string>& description, const std::optional<std::string>& appName, KWQueryItems& query)
{
    // thirdAppDisplayName is written after title and description. Like them, it is left out when
    // no Base64 value comes back for it.
    setTitle(title, description, query);
    putB64(query, "thirdAppDisplayName", appName);
}

void KWApiMessageAndUrlConverter::setTitle(const std::optional<std::string>& title,
    const std::optional<std::string>& description, KWQueryItems& query)
{
    putB64(query, "title", title);
    putB64(query, "description", description);
}

void KWApiMessageAndUrlConverter::setPreviewImageData(const std::optional<std::string>& data, KWQueryItems& query)
{
    // Raw bytes are encoded with the data variant, not the UTF-8 text path that putB64 uses.
    if (data)
        query["previewimageData"] = KWOpenApiUtility::base64EncodedStringWithData(*data);
}

void KWApiMessageAndUrlConverter::setString(const std::optional<std::string>& text, const std::string& key,
    KWQueryItems& query)
{
    // An empty key adds nothing, as does an absent text.
    if (!key.empty())
        putB64(query, key, text);
}

void KWApiMessageAndUrlConverter::setURL(const NSURLRef& url, const std::string& key, KWQueryItems& query)
{
    // A null URL or an empty key adds nothing. Otherwise the absolute string is stored as Base64.
    if (url && !key.empty())
        putB64(query, key, url->absoluteString());
}

void KWApiMessageAndUrlConverter::setPasteBoardPrevImageData(const std::optional<std::string>& previewImageData,
    const std::optional<std::string>& fileData, const std::optional<std::vector<std::string>>& dataArray)
{
    using KWApiDetail::binary;
    // Builds a dictionary holding only the parts that are present, with the bytes wrapped by
    // KWApiDetail::binary. It is handed to the datastore even when every part is absent, as an
    // empty dictionary.
    nlohmann::json record = nlohmann::json::object();
    if (previewImageData)
        record["previewimagedata"] = binary(*previewImageData);
    if (fileData)
        record["file_data"] = binary(*fileData);
    if (dataArray) {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& item : *dataArray)
            list.push_back(binary(item));
        record["image_data_list"] = std::move(list);
    }
    store()->setApiLargeData(record);
}

std::optional<std::string> KWApiMessageAndUrlConverter::smartURLString(const NSURLRef& url)
{
    // A null URL gives no string, so urlWithURLObject reports "url is nil".
    if (!url)
        return std::nullopt;
    return url->absoluteString();
}

std::shared_ptr<KWApiMessage> KWApiMessageAndUrlConverter::messageWithUrl(const NSURLRef& url)
{
    return messageWithUrlNoClipboard(url);
}

std::shared_ptr<KWApiMessage> KWApiMessageAndUrlConverter::messageWithUrlNoClipboard(const NSURLRef& url)
{
    // Safari URLs handled by KWWebViewKit take priority. Otherwise a URL with no host or an empty
    // query gives null, and only the request_from_kw and response_from_kw hosts give a message.
    if (KWWebViewKit::canHanleOpenUrlFromSafari(url))
        return KWWebViewKit::messageWithSafariUrl(url);
    const auto decoder = KWApiURLDecoder::decoderWithUrl(url);
    if (!decoder || !decoder->host() || decoder->queryItem().empty())
        return nullptr;
    if (*decoder->host() == "request_from_kw")
        return messageWithRequestFromKW(*decoder);
    if (*decoder->host() == "response_from_kw")
        return messageWithResponseFromKW(*decoder);
    return nullptr;
}

std::shared_ptr<KWApiMessage> KWApiMessageAndUrlConverter::messageWithRequestFromKW(const KWApiURLDecoder& decoder)
{
    // "/pick" asks the application for content and carries no object. "/view" carries the object
    // built from the query, which may be null.
    if (decoder.path() == "/pick")
        return KWApiMessage::messageWithObject(nullptr, KWApiMessageTypeGetMessageFromKW);
    if (decoder.path() == "/view")
        return KWApiMessage::messageWithObject(getObjectByUrl(decoder), KWApiMessageTypeShowMessageFromKW);
    return nullptr;
}

std::shared_ptr<KWApiMessage> KWApiMessageAndUrlConverter::messageWithResponseFromKW(const KWApiURLDecoder& decoder)
{
    // The error is taken as it stands. Its description and extend info are Base64-decoded, and a
    // missing key leaves the field absent.
    auto result = KWApiResultObject::create();
    result->setError(decoder.value("error"));
    result->setErrorDescription(decodedText(decoder, "error_description"));
    result->setExtendInfo(decodedText(decoder, "error_extend_info"));
    return KWApiMessage::messageWithObject(result, KWApiMessageTypeResponseFromKW);
}

std::shared_ptr<KWApiObject> KWApiMessageAndUrlConverter::getObjectByUrl(const KWApiURLDecoder& decoder)
{
    // Without file_type, no object is built. Title, description and url are Base64-decoded. A
    // "url" key with no value leaves the URL null, and the objects below receive that null.
    const auto fileType = decoder.value("file_type");
    if (!fileType)
        return nullptr;
    const auto title = decodedText(decoder, "title");
    const auto description = decodedText(decoder, "description");
    const auto address = decodedText(decoder, "url");
    const auto url = address ? platform::NSURL::URLWithString(*address) : nullptr;
    // What another application left on the board is read as it stands: anything but a
    // dictionary counts as no record.
    nlohmann::json record = store()->getApiLargeData().value_or(nlohmann::json::object());
    if (!record.is_object())
        record = nlohmann::json::object();
    // Text comes from the query alone, while image, file and common objects read the pasteboard
    // record. "img" and "image" build the same object. "file" builds an extend object.
    const auto preview = bytesOf(record, "previewimagedata");
    const std::string& type = *fileType;
    if (type == "text") {
        auto text = KWApiTextObject::objectWithText(decodedText(decoder, "file_data"));
        text->setTitle(title);
        text->setDescription(description);
        return text;
    }
    if (type == "img" || type == "image")
        return KWApiImageObject::objectWithData(bytesOf(record, "file_data"), preview, title, description);
    if (type == "audio")
        return KWApiAudioObject::objectWithURL(url, title, description, preview);
    if (type == "video")
        return KWApiVideoObject::objectWithURL(url, title, description, preview);
    if (type == "news")
        return KWApiNewsObject::objectWithURL(url, title, description, preview);
    if (type == "url")
        return KWApiURLObject::objectWithURL(url, title, description, preview, KWApiURLTargetTypeNotSpecified);
    if (type == "file")
        return KWApiExtendObject::objectWithData(bytesOf(record, "file_data"), preview, title, description);
    if (type == "common")
        return KWApiCommonContentObject::objectWithDictionary(record);
    return nullptr;
}

std::shared_ptr<KWApiMessage> KWApiMessageAndUrlConverter::messageWithUrlUsedClipboard(const NSURLRef& url)
{
    if (KWWebViewKit::canHanleOpenUrlFromSafari(url))
        return KWWebViewKit::messageWithSafariUrl(url);
    const auto decoder = KWApiURLDecoder::decoderWithUrl(url);
    // An absent NeedToGetData also fails the comparison with "true". Only then does the message
    // stored in the datastore come back, with nothing built from the URL.
    if (!decoder || decoder->value("NeedToGetData") != "true")
        return nullptr;
    return store()->getApiMessage();
}

NSURLRef KWApiMessageUtil::URLWithMessage(const std::shared_ptr<KWApiMessage>& message)
{
    // Passes straight through to the converter, so a null message still gives a null URL.
    return KWApiMessageAndUrlConverter::urlWithMessage(message);
}

std::shared_ptr<KWApiMessage> KWApiMessageUtil::messageWithURL(const NSURLRef& url)
{
    // Uses the path without the clipboard, so messageWithUrlUsedClipboard is never reached from
    // here.
    return KWApiMessageAndUrlConverter::messageWithUrl(url);
}
