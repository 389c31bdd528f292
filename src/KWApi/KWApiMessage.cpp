#include "src/KWApi/KWApiMessage.h"

#include <functional>
#include <mutex>

#include "src/KWApi/KWApiDetail.h"
#include "src/KWApi/KWApiExtendObject.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/KWApiURLObject.h"
#include "src/KWApi/KWPluginMetadata.h"

namespace {

using KWApiDetail::binary;

void encodeText(platform::NSKeyedArchiver& coder, const std::optional<std::string>& text, const std::string& key)
{
    if (text)
        coder.encodeObject(nlohmann::json(*text), key);
}

void encodeBytes(platform::NSKeyedArchiver& coder, const std::optional<std::string>& bytes, const std::string& key)
{
    if (bytes)
        coder.encodeObject(binary(*bytes), key);
}

// The object of each archived class name, empty, in the order the names are compared.
const std::vector<std::pair<std::string, std::function<std::shared_ptr<KWApiObject>()>>>& archivedClasses()
{
    static const std::vector<std::pair<std::string, std::function<std::shared_ptr<KWApiObject>()>>> classes = {
        { "KWApiTextObject", [] { return KWApiTextObject::objectWithText(std::nullopt); } },
        { "KWApiImageObject",
            [] { return KWApiImageObject::objectWithData(std::nullopt, std::nullopt, std::nullopt, std::nullopt); } },
        { "KWApiExtendObject",
            [] { return KWApiExtendObject::objectWithData(std::nullopt, std::nullopt, std::nullopt, std::nullopt); } },
        { "KWApiAudioObject",
            [] { return KWApiAudioObject::objectWithURL(nullptr, std::nullopt, std::nullopt, NSURLPtr()); } },
        { "KWApiVideoObject",
            [] { return KWApiVideoObject::objectWithURL(nullptr, std::nullopt, std::nullopt, NSURLPtr()); } },
        { "KWApiNewsObject",
            [] { return KWApiNewsObject::objectWithURL(nullptr, std::nullopt, std::nullopt, NSURLPtr()); } },
        { "KWApiURLObject", [] { return KWApiURLObject::objectWithURL(nullptr); } },
        { "KWApiResultObject", [] { return KWApiResultObject::create(); } },
        { "KWApiObject", [] { return KWApiObject::create(); } },
    };
    return classes;
}

} // namespace

void registerKWApiArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platform::NSKeyedUnarchiver::registerClass("KWApiObjectCoderImpl",
            [](platform::NSKeyedUnarchiver& coder) { return KWApiObjectCoderImpl::initWithCoder(coder); });
        platform::NSKeyedUnarchiver::registerClass("KWApiMessage",
            [](platform::NSKeyedUnarchiver& coder) { return KWApiMessage::initWithCoder(coder); });
        platform::NSKeyedUnarchiver::registerClass("KWApiAdItem",
            [](platform::NSKeyedUnarchiver& coder) { return KWApiAdItem::initWithCoder(coder); });
        platform::NSKeyedUnarchiver::registerClass("KWDataArray",
            [](platform::NSKeyedUnarchiver& coder) { return KWDataArray::initWithCoder(coder); });
        platform::NSKeyedUnarchiver::registerClass("KWPluginMetadata",
            [](platform::NSKeyedUnarchiver& coder) { return KWPluginMetadata::initWithCoder(coder); });
    });
}

std::shared_ptr<KWApiObjectCoderImpl> KWApiObjectCoderImpl::initWithObject(std::shared_ptr<KWApiObject> object)
{
    std::shared_ptr<KWApiObjectCoderImpl> coder(new KWApiObjectCoderImpl());
    coder->obj_ = std::move(object);
    return coder;
}

std::string KWApiObjectCoderImpl::archivedClassName(const KWApiObject& object)
{
    // "Is a" tests in this order, deliberately: a group-tribe image is written as an image and a
    // file as an extend object, without their own fields, as KW reads them.
    if (isKindOf<KWApiTextObject>(&object))
        return "KWApiTextObject";
    if (isKindOf<KWApiImageObject>(&object))
        return "KWApiImageObject";
    if (isKindOf<KWApiExtendObject>(&object))
        return "KWApiExtendObject";
    if (isKindOf<KWApiAudioObject>(&object))
        return "KWApiAudioObject";
    if (isKindOf<KWApiVideoObject>(&object))
        return "KWApiVideoObject";
    if (isKindOf<KWApiNewsObject>(&object))
        return "KWApiNewsObject";
    if (isKindOf<KWApiURLObject>(&object))
        return "KWApiURLObject";
    if (isKindOf<KWApiResultObject>(&object))
        return "KWApiResultObject";
    return "KWApiObject";
}

void KWApiObjectCoderImpl::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    if (!obj_)
        return;
    const KWApiObject& object = *obj_;
    coder.encodeObject(nlohmann::json(archivedClassName(object)), "objectType");
    coder.encodeInteger(1, "ApiVersion");
    encodeText(coder, object.title(), "title");
    encodeText(coder, object.description(), "description");
    if (const auto text = dynamic_cast<const KWApiTextObject*>(&object)) {
        encodeText(coder, text->text(), "text");
    } else if (const auto extend = dynamic_cast<const KWApiExtendObject*>(&object)) {
        encodeBytes(coder, extend->data(), "data");
        encodeBytes(coder, extend->previewImageData(), "previewImageData");
    } else if (const auto url = dynamic_cast<const KWApiURLObject*>(&object)) {
        coder.encodeInteger(url->targetContentType(), "targetContentType");
        if (url->url())
            coder.encodeObject(nlohmann::json(url->url()->absoluteString()), "url");
        encodeBytes(coder, url->previewImageData(), "previewImageData");
    } else if (const auto result = dynamic_cast<const KWApiResultObject*>(&object)) {
        encodeText(coder, result->error(), "error");
        encodeText(coder, result->errorDescription(), "errorDescription");
    }
}

std::shared_ptr<KWApiObjectCoderImpl> KWApiObjectCoderImpl::initWithCoder(platform::NSKeyedUnarchiver& coder)
{
    std::shared_ptr<KWApiObjectCoderImpl> wrapper(new KWApiObjectCoderImpl());
    const auto type = coder.decodeStringForKey("objectType");
    const long version = coder.decodeIntegerForKey("ApiVersion");
    if (!type)
        return wrapper;
    std::shared_ptr<KWApiObject> object;
    for (const auto& [name, make] : archivedClasses()) {
        if (name == *type) {
            object = make();
            break;
        }
    }
    if (!object)
        return wrapper;
    if (auto url = std::dynamic_pointer_cast<KWApiURLObject>(object))
        url->setTargetContentType(0);
    if (version >= 1) {
        object->setTitle(coder.decodeStringForKey("title"));
        object->setDescription(coder.decodeStringForKey("description"));
        if (auto text = std::dynamic_pointer_cast<KWApiTextObject>(object)) {
            text->setText(coder.decodeStringForKey("text"));
        } else if (auto extend = std::dynamic_pointer_cast<KWApiExtendObject>(object)) {
            extend->setData(coder.decodeDataForKey("data"));
            extend->setPreviewImageData(coder.decodeDataForKey("previewImageData"));
        } else if (auto url = std::dynamic_pointer_cast<KWApiURLObject>(object)) {
            const int64_t target = coder.decodeInt64ForKey("targetContentType");
            url->setTargetContentType(target < INT32_MIN || target > INT32_MAX ? 0 : static_cast<int32_t>(target));
            if (const auto address = coder.decodeStringForKey("url"))
                url->setUrl(platform::NSURL::URLWithString(*address));
            url->setPreviewImageData(coder.decodeDataForKey("previewImageData"));
        } else if (auto result = std::dynamic_pointer_cast<KWApiResultObject>(object)) {
            result->setError(coder.decodeStringForKey("error"));
            result->setErrorDescription(coder.decodeStringForKey("errorDescription"));
        }
    }
    if (coder.hasFailed())
        return nullptr;
    wrapper->obj_ = std::move(object);
    return wrapper;
}

std::shared_ptr<KWApiMessage> KWApiMessage::messageWithObject(std::shared_ptr<KWApiObject> object, uint32_t type)
{
    std::shared_ptr<KWApiMessage> message(new KWApiMessage());
    message->object_ = std::move(object);
    message->type_ = type;
    return message;
}

void KWApiMessage::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    coder.encodeInteger(1, "ApiVersion");
    coder.encodeInteger(static_cast<long>(type_), "type");
    auto object = platform::NSKeyedArchiver::archivedDataWithRootObject(KWApiObjectCoderImpl::initWithObject(object_));
    if (!object.hasError())
        coder.encodeObject(binary(object.value()), "object");
}

std::shared_ptr<KWApiMessage> KWApiMessage::initWithCoder(platform::NSKeyedUnarchiver& coder)
{
    std::shared_ptr<KWApiMessage> message(new KWApiMessage());
    if (coder.decodeIntegerForKey("ApiVersion") <= 0)
        return message;
    const int64_t type = coder.decodeInt64ForKey("type");
    message->type_ = type < 0 || type > UINT32_MAX ? 0 : static_cast<uint32_t>(type);
    if (const auto bytes = coder.decodeDataForKey("object")) {
        const auto wrapper = platform::NSKeyedUnarchiver::unarchivedObjectOfClass<KWApiObjectCoderImpl>(*bytes,
            { "KWApiObjectCoderImpl" }, kKWApiArchiveMaxBytes);
        if (wrapper)
            message->object_ = wrapper->obj();
    }
    return message;
}

void KWApiAdItem::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    coder.encodeInteger(1, "version");
    encodeText(coder, title_, "title");
    encodeText(coder, description_, "desc");
    encodeBytes(coder, imageData_, "imgdata");
    encodeText(coder, target_, "target");
}

std::shared_ptr<KWApiAdItem> KWApiAdItem::initWithCoder(platform::NSKeyedUnarchiver& coder)
{
    auto item = create();
    if (coder.decodeIntegerForKey("version") != 1)
        return item;
    item->title_ = coder.decodeStringForKey("title");
    item->description_ = coder.decodeStringForKey("desc");
    item->imageData_ = coder.decodeDataForKey("imgdata");
    item->target_ = coder.decodeStringForKey("target");
    return item;
}
