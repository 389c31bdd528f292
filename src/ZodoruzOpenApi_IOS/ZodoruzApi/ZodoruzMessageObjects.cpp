/*
 * Implements each message kind's limit checks, its archiving and the image-or-video pairing. Every
 * kind's initWithCoder builds a default object, reads the common fields through decodeCommon and
 * then its own keys. Every encodeWithCoder writes the base fields before the kind's own, so both
 * sides follow one key sequence. Absent texts and data are archived as null, and an absent field
 * passes every limit check. The combined message holds two child messages, and its setters clear
 * one half whenever the other receives usable content.
 */
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzMessageObjects.h"

#include "platform/device/NSKeyedUnarchiver.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/uikit/UIImage.h"

namespace {

// Length comes from platform::NSString::length in UTF-16 units, so a character outside the basic
// plane counts 2 toward the limit.
bool textWithin(const std::optional<std::string>& text, std::size_t limit)
{
    return !text || platform::NSString::length(*text) <= limit;
}

// Data is counted in bytes: a 10,485,760-byte image passes kZodoruzMessageImageLimit, and one more
// byte fails it.
bool dataWithin(const std::optional<std::string>& data, std::size_t limit) { return !data || data->size() <= limit; }

// Null rather than an empty string keeps an absent text distinct from an empty one in the archive.
nlohmann::json textValue(const std::optional<std::string>& text) { return text ? nlohmann::json(*text) : nullptr; }

nlohmann::json dataValue(const std::optional<std::string>& data)
{
    if (!data)
        return nullptr;
    // Wrapping the bytes as a JSON binary value marks them as data, distinct from the string
    // values that textValue produces.
    return nlohmann::json::binary(std::vector<std::uint8_t>(data->begin(), data->end()));
}

} // namespace

bool zodoruzDataIsImage(const std::optional<std::string>& data)
{
    // Empty data is refused before any decoding; otherwise the answer is whatever
    // UIImage::imageWithData makes of the bytes.
    return data && !data->empty() && platform::UIImage::imageWithData(*data) != nullptr;
}

// --- ZodoruzBaseMessageObj ---

std::shared_ptr<ZodoruzBaseMessageObj> ZodoruzBaseMessageObj::initWithVersion(std::int32_t version)
{
    return std::make_shared<ZodoruzBaseMessageObj>(version);
}

// Only sName is checked here; each subclass calls this first and then adds its own fields.
bool ZodoruzBaseMessageObj::isVaild() const { return textWithin(sName, kZodoruzMessageFieldLimit); }

void ZodoruzBaseMessageObj::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    coder.encodeInt32(nVersion, "nVersion");
    coder.encodeObject(textValue(sName), "sName");
    // A dictExpandInfo that is not a JSON object, such as an array or a number, is archived as
    // null instead.
    coder.encodeObject(dictExpandInfo.is_object() ? dictExpandInfo : nlohmann::json(), "dictExpandInfo");
}

bool ZodoruzBaseMessageObj::decodeCommon(platform::NSKeyedUnarchiver& coder)
{
    // Failure is read once from coder.hasFailed after all three reads rather than after each one.
    nVersion = coder.decodeInt32ForKey("nVersion");
    sName = coder.decodeStringForKey("sName");
    // A missing dictionary becomes JSON null, the same value encodeWithCoder writes for a
    // non-object.
    dictExpandInfo = coder.decodeDictionaryForKey("dictExpandInfo").value_or(nullptr);
    return !coder.hasFailed();
}

std::shared_ptr<platform::NSCoding> ZodoruzBaseMessageObj::initWithCoder(platform::NSKeyedUnarchiver& coder)
{
    // Version 0 is only a starting value; decodeCommon overwrites nVersion from the archive.
    auto message = std::make_shared<ZodoruzBaseMessageObj>(0);
    return message->decodeCommon(coder) ? message : nullptr;
}

// --- ZodoruzTextMessageObjV1 ---

std::shared_ptr<ZodoruzTextMessageObjV1> ZodoruzTextMessageObjV1::initWithText(std::optional<std::string> text)
{
    auto message = std::make_shared<ZodoruzTextMessageObjV1>();
    message->sText = std::move(text);
    return message;
}

bool ZodoruzTextMessageObjV1::isVaild() const
{
    // Both sName and sText must be within 1,048,576 UTF-16 units; an absent sText passes.
    return ZodoruzBaseMessageObj::isVaild() && textWithin(sText, kZodoruzMessageFieldLimit);
}

void ZodoruzTextMessageObjV1::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    ZodoruzBaseMessageObj::encodeWithCoder(coder);
    coder.encodeObject(textValue(sText), "sText");
}

std::shared_ptr<platform::NSCoding> ZodoruzTextMessageObjV1::initWithCoder(platform::NSKeyedUnarchiver& coder)
{
    auto message = std::make_shared<ZodoruzTextMessageObjV1>();
    if (!message->decodeCommon(coder))
        return nullptr;
    message->sText = coder.decodeStringForKey("sText");
    return message;
}

// --- ZodoruzImageMessageObjV1 ---

std::shared_ptr<ZodoruzImageMessageObjV1> ZodoruzImageMessageObjV1::initWithImageData(std::optional<std::string> data)
{
    // Type 0 adds no content rule in isVaild, so this message is valid even with absent data, as
    // long as the limits hold.
    auto message = std::make_shared<ZodoruzImageMessageObjV1>(0);
    message->dataImage = std::move(data);
    return message;
}

std::shared_ptr<ZodoruzImageMessageObjV1> ZodoruzImageMessageObjV1::initWithImageUrl(std::optional<std::string> url)
{
    // Also type 0: giving an address does not turn on the type 1 rule that the address be present.
    auto message = std::make_shared<ZodoruzImageMessageObjV1>(0);
    message->sUrl = std::move(url);
    return message;
}

std::shared_ptr<ZodoruzImageMessageObjV1> ZodoruzImageMessageObjV1::initWithType(std::int32_t type)
{
    return std::make_shared<ZodoruzImageMessageObjV1>(type);
}

bool ZodoruzImageMessageObjV1::isVaild() const
{
    // Only dataImage gets the larger 10,485,760-byte limit; the name, address, thumbnail and
    // description stay within 1,048,576.
    if (!ZodoruzBaseMessageObj::isVaild() || !dataWithin(dataImage, kZodoruzMessageImageLimit)
        || !textWithin(sUrl, kZodoruzMessageFieldLimit) || !dataWithin(dataThumbImage, kZodoruzMessageFieldLimit)
        || !textWithin(sDescription, kZodoruzMessageFieldLimit))
        return false;
    // For example, type 1 with sUrl set to an empty string fails here, even though it passed the
    // length check above.
    if (nType_ == 1 && (!sUrl || sUrl->empty()))
        return false;
    // Type 2 needs bytes that decode as a picture, so empty or non-picture dataImage fails.
    if (nType_ == 2 && !zodoruzDataIsImage(dataImage))
        return false;
    return true;
}

void ZodoruzImageMessageObjV1::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    ZodoruzBaseMessageObj::encodeWithCoder(coder);
    coder.encodeObject(dataValue(dataImage), "dataImage");
    coder.encodeObject(textValue(sUrl), "sUrl");
    coder.encodeObject(dataValue(dataThumbImage), "dataThumbImage");
    // The description is archived under "description", not "sDescription"; initWithCoder reads the
    // same key.
    coder.encodeObject(textValue(sDescription), "description");
    coder.encodeFloat(imageWidth, "imageWidth");
    coder.encodeFloat(imageHeight, "imageHeight");
    coder.encodeInt32(nType_, "nType");
}

std::shared_ptr<platform::NSCoding> ZodoruzImageMessageObjV1::initWithCoder(platform::NSKeyedUnarchiver& coder)
{
    // The object starts with type 0 and base version 1; decodeCommon then replaces the version and
    // the read below replaces the type.
    auto message = std::make_shared<ZodoruzImageMessageObjV1>(0);
    if (!message->decodeCommon(coder))
        return nullptr;
    message->dataImage = coder.decodeDataForKey("dataImage");
    message->sUrl = coder.decodeStringForKey("sUrl");
    message->dataThumbImage = coder.decodeDataForKey("dataThumbImage");
    message->sDescription = coder.decodeStringForKey("description");
    message->imageWidth = coder.decodeFloatForKey("imageWidth");
    message->imageHeight = coder.decodeFloatForKey("imageHeight");
    message->nType_ = coder.decodeInt32ForKey("nType");
    return message;
}

// --- ZodoruzAudioMessageObjV1 ---

namespace {

// The audio and video messages share their fields' limits.
bool previewFieldsWithin(const std::optional<std::string>& url, const std::optional<std::string>& previewUrl,
    const std::optional<std::string>& preview, const std::optional<std::string>& description)
{
    // All four fields share one limit: the addresses and description in UTF-16 units, the preview
    // image in bytes.
    return textWithin(url, kZodoruzMessageFieldLimit) && textWithin(previewUrl, kZodoruzMessageFieldLimit)
        && dataWithin(preview, kZodoruzMessageFieldLimit) && textWithin(description, kZodoruzMessageFieldLimit);
}

} // namespace

std::shared_ptr<ZodoruzAudioMessageObjV1> ZodoruzAudioMessageObjV1::initWithAudioUrl(std::optional<std::string> url)
{
    // The constructor sets version 2; an audio message has no type field.
    auto message = std::make_shared<ZodoruzAudioMessageObjV1>();
    message->sUrl = std::move(url);
    return message;
}

bool ZodoruzAudioMessageObjV1::isVaild() const
{
    return ZodoruzBaseMessageObj::isVaild()
        && previewFieldsWithin(sUrl, sImagePreviewUrl, dataImagePreview, sDescription);
}

void ZodoruzAudioMessageObjV1::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    ZodoruzBaseMessageObj::encodeWithCoder(coder);
    coder.encodeObject(textValue(sUrl), "sUrl");
    coder.encodeObject(textValue(sImagePreviewUrl), "sImagePreviewUrl");
    coder.encodeObject(dataValue(dataImagePreview), "dataImagePreview");
    coder.encodeObject(textValue(sDescription), "description");
}

std::shared_ptr<platform::NSCoding> ZodoruzAudioMessageObjV1::initWithCoder(platform::NSKeyedUnarchiver& coder)
{
    auto message = std::make_shared<ZodoruzAudioMessageObjV1>();
    if (!message->decodeCommon(coder))
        return nullptr;
    message->sUrl = coder.decodeStringForKey("sUrl");
    message->sImagePreviewUrl = coder.decodeStringForKey("sImagePreviewUrl");
    message->dataImagePreview = coder.decodeDataForKey("dataImagePreview");
    message->sDescription = coder.decodeStringForKey("description");
    return message;
}

// --- ZodoruzVideoMessageV1 ---

std::shared_ptr<ZodoruzVideoMessageV1> ZodoruzVideoMessageV1::initWithVideoUrl(std::optional<std::string> url,
    std::int32_t type)
{
    // The type is stored as given; isVaild never reads it.
    auto message = std::make_shared<ZodoruzVideoMessageV1>(type);
    message->sUrl = std::move(url);
    return message;
}

std::shared_ptr<ZodoruzVideoMessageV1> ZodoruzVideoMessageV1::initWithType(std::int32_t type)
{
    return std::make_shared<ZodoruzVideoMessageV1>(type);
}

bool ZodoruzVideoMessageV1::isVaild() const
{
    return ZodoruzBaseMessageObj::isVaild()
        && previewFieldsWithin(sUrl, sImagePreviewUrl, dataImagePreview, sDescription);
}

void ZodoruzVideoMessageV1::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    ZodoruzBaseMessageObj::encodeWithCoder(coder);
    coder.encodeObject(textValue(sUrl), "sUrl");
    // Unlike the image message, nType is written right after sUrl; initWithCoder reads it in the
    // same order.
    coder.encodeInt32(nType_, "nType");
    coder.encodeObject(textValue(sImagePreviewUrl), "sImagePreviewUrl");
    coder.encodeObject(dataValue(dataImagePreview), "dataImagePreview");
    coder.encodeObject(textValue(sDescription), "description");
}

std::shared_ptr<platform::NSCoding> ZodoruzVideoMessageV1::initWithCoder(platform::NSKeyedUnarchiver& coder)
{
    auto message = std::make_shared<ZodoruzVideoMessageV1>(0);
    if (!message->decodeCommon(coder))
        return nullptr;
    message->sUrl = coder.decodeStringForKey("sUrl");
    message->nType_ = coder.decodeInt32ForKey("nType");
    message->sImagePreviewUrl = coder.decodeStringForKey("sImagePreviewUrl");
    message->dataImagePreview = coder.decodeDataForKey("dataImagePreview");
    message->sDescription = coder.decodeStringForKey("description");
    return message;
}

// --- ZodoruzImageAndVideoMessageObjV1 ---

std::shared_ptr<ZodoruzImageAndVideoMessageObjV1> ZodoruzImageAndVideoMessageObjV1::
    initWithMessage(const std::optional<std::string>& data, const std::optional<std::string>& videoUrl)
{
    auto message = std::make_shared<ZodoruzImageAndVideoMessageObjV1>();
    // Both halves are always created, so isVaild, which requires both, can pass whichever content
    // is chosen.
    message->objImageMessage_ = ZodoruzImageMessageObjV1::initWithImageData(std::nullopt);
    message->objVideoMessage_ = ZodoruzVideoMessageV1::initWithVideoUrl(std::nullopt, 0);
    // For example, PNG bytes with a video address keep the bytes and drop the address; empty or
    // non-picture data is dropped and the address is kept, even when the address is absent.
    if (zodoruzDataIsImage(data))
        message->objImageMessage_->dataImage = data;
    else
        message->objVideoMessage_->sUrl = videoUrl;
    return message;
}

bool ZodoruzImageAndVideoMessageObjV1::isVaild() const
{
    // An absent half fails validation, for example after setObjImageMessage or setObjVideoMessage
    // is given null.
    return ZodoruzBaseMessageObj::isVaild() && objImageMessage_ && objImageMessage_->isVaild() && objVideoMessage_
        && objVideoMessage_->isVaild();
}

void ZodoruzImageAndVideoMessageObjV1::setDataImage(std::optional<std::string> data)
{
    // A missing image half is recreated first, so setting data never writes through a null half.
    if (!objImageMessage_)
        objImageMessage_ = ZodoruzImageMessageObjV1::initWithImageData(std::nullopt);
    // The picture test has to run before the move below, which leaves data unusable.
    const bool picture = zodoruzDataIsImage(data);
    objImageMessage_->dataImage = std::move(data);
    // Only a picture clears the video address; non-picture data is stored alongside any existing
    // address.
    if (picture && objVideoMessage_)
        objVideoMessage_->sUrl.reset();
}

void ZodoruzImageAndVideoMessageObjV1::setVideoUrl(std::optional<std::string> url)
{
    if (!objVideoMessage_)
        objVideoMessage_ = ZodoruzVideoMessageV1::initWithVideoUrl(std::nullopt, 0);
    // An empty or absent address is stored without clearing the image data.
    const bool usable = url && !url->empty();
    objVideoMessage_->sUrl = std::move(url);
    if (usable && objImageMessage_)
        objImageMessage_->dataImage.reset();
}

void ZodoruzImageAndVideoMessageObjV1::setObjImageMessage(std::shared_ptr<ZodoruzImageMessageObjV1> message)
{
    objImageMessage_ = std::move(message);
    // The new half's own dataImage decides the outcome: a picture there clears the video address,
    // other data leaves it alone, and a null message just empties the image half.
    if (objImageMessage_ && zodoruzDataIsImage(objImageMessage_->dataImage) && objVideoMessage_)
        objVideoMessage_->sUrl.reset();
}

void ZodoruzImageAndVideoMessageObjV1::setObjVideoMessage(std::shared_ptr<ZodoruzVideoMessageV1> message)
{
    objVideoMessage_ = std::move(message);
    // A non-empty address in the new video half clears the image data, as setVideoUrl does.
    if (objVideoMessage_ && objVideoMessage_->sUrl && !objVideoMessage_->sUrl->empty() && objImageMessage_)
        objImageMessage_->dataImage.reset();
}

void ZodoruzImageAndVideoMessageObjV1::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    ZodoruzBaseMessageObj::encodeWithCoder(coder);
    // Each half is archived as a nested object under its own key, so its own encodeWithCoder
    // writes its fields.
    coder.encodeObject(std::static_pointer_cast<const platform::NSCoding>(objImageMessage_), "imageMessage");
    coder.encodeObject(std::static_pointer_cast<const platform::NSCoding>(objVideoMessage_), "videoMessage");
}

std::shared_ptr<platform::NSCoding> ZodoruzImageAndVideoMessageObjV1::initWithCoder(platform::NSKeyedUnarchiver& coder)
{
    auto message = std::make_shared<ZodoruzImageAndVideoMessageObjV1>();
    if (!message->decodeCommon(coder))
        return nullptr;
    // Each half is taken only as the named class; the halves go straight into the fields, so the
    // setters' clearing rules do not apply to decoded content.
    message->objImageMessage_ = coder.decodeObjectOfClassForKey<ZodoruzImageMessageObjV1>("imageMessage");
    message->objVideoMessage_ = coder.decodeObjectOfClassForKey<ZodoruzVideoMessageV1>("videoMessage");
    // Any failure while reading the nested objects discards the whole message.
    return coder.hasFailed() ? nullptr : message;
}
