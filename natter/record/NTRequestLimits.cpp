/*
 * Checks requests and records against Natter's limits; each check chains its tests and answers
 * false at the first one that fails. Small helpers share the work: an absent field passes a length
 * or size test, while nonEmpty and nameFits also demand a present, non-empty text. Texts are
 * measured in UTF-16 units by the platform's string length, data in bytes, and the thumbnail must
 * also decode into a non-empty bitmap.
 */
#include "natter/record/NTRequestLimits.h"

#include "natter/media/NTMediaMessage.h"
#include "natter/media/NTMediaObject.h"
#include "natter/requests/JumpToBizProfileReq.h"
#include "natter/requests/JumpToBizWebviewReq.h"
#include "natter/requests/NTCardItem.h"
#include "natter/requests/PayReq.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"

namespace {

// Counts bytes, and absent data passes, so only present data over the limit fails.
bool dataFits(const std::optional<std::string>& data, unsigned long limit) { return !data || data->size() <= limit; }

// The thumbnail must be an image Natter can show: bytes that decode, within the size.
bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

// Present, 1 to `limit` units.
bool nameFits(const std::optional<std::string>& text, unsigned long limit)
{
    return nonEmpty(text) && NTRequestLimits::textFits(text, limit);
}

bool thumbFits(const std::optional<std::string>& data)
{
    if (!data)
        return true;
    // The byte limit is checked first, so an oversized thumbnail fails without being decoded.
    if (data->size() > NTRequestLimits::maxThumbBytes)
        return false;
    // Passes only when the bytes yield a present, non-empty bitmap.
    const auto bitmap = platform::UIImageBitmap(platform::UIImage::imageWithData(*data));
    return bitmap && !bitmap->isEmpty();
}

} // namespace

// Counts UTF-16 units, so an emoji costs two: 256 emoji fill a 512-unit title.
bool NTRequestLimits::textFits(const std::optional<std::string>& text, unsigned long limit)
{
    return !text || platform::NSString::length(*text) <= limit;
}

bool NTRequestLimits::textMessageFits(const std::optional<std::string>& text)
{
    return text && !text->empty() && textFits(text, maxTextLength);
}

bool NTRequestLimits::messageFieldsFit(const NTMediaMessage& message)
{
    return textFits(message.title(), maxTitleLength) && textFits(message.description(), maxDescriptionLength)
        && thumbFits(message.thumbData()) && textFits(message.mediaTagName(), maxTagNameLength)
        && textFits(message.messageExt(), maxExtLength) && textFits(message.messageAction(), maxExtLength);
}

bool NTRequestLimits::objectFieldsFit(const NTMediaObjectFields& fields)
{
    // An object with only a low-band address, for example, fails here before any length check.
    if (!fields.mediaUrl && !fields.data && !fields.extInfo)
        return false;
    for (const auto* url :
        { &fields.mediaUrl, &fields.mediaLowBandUrl, &fields.mediaDataUrl, &fields.mediaLowBandDataUrl })
        if (!textFits(*url, maxUrlLength))
            return false;
    return textFits(fields.extInfo, maxExtInfoLength) && textFits(fields.fileExt, maxFileExtLength)
        && dataFits(fields.data, maxObjectDataBytes);
}

bool NTRequestLimits::authRequestFits(const std::optional<std::string>& scope, const std::optional<std::string>& state)
{
    // The scope must be present but may be empty, and the state may be absent.
    return scope && textFits(scope, maxAuthTextLength) && textFits(state, maxAuthTextLength);
}

bool NTRequestLimits::authAddressFits(const std::optional<std::string>& scope) { return nonEmpty(scope); }

bool NTRequestLimits::payRequestFits(const PayReq& req)
{
    return nonEmpty(req.package()) && nonEmpty(req.partnerId()) && nonEmpty(req.prepayId()) && nonEmpty(req.sign())
        && nonEmpty(req.nonceStr());
}

bool NTRequestLimits::profileRequestFits(const JumpToBizProfileReq& req)
{
    return nameFits(req.username(), maxAccountNameLength) && textFits(req.extMsg(), maxExtLength);
}

bool NTRequestLimits::bizWebviewRequestFits(const JumpToBizWebviewReq& req)
{
    // Any webType other than 0 fails before the user name is checked.
    return req.webType() == 0 && nameFits(req.tousrname(), maxAccountNameLength)
        && textFits(req.extMsg(), maxExtLength);
}

// For example, 0 and 41 fail, while 1 and 40 pass.
bool NTRequestLimits::cardCountFits(unsigned long count) { return count >= 1 && count <= maxCards; }

bool NTRequestLimits::cardItemFits(const NTCardItem& item)
{
    return nameFits(item.cardId(), maxCardIdLength) && textFits(item.extMsg(), maxExtLength);
}
