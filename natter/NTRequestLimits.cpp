#include "natter/NTRequestLimits.h"

#include <optional>
#include <string>

#include "natter/NTMediaMessage.h"
#include "natter/NTMediaObject.h"
#include "natter/SendMessageToNTReq.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"

namespace {

bool ntLimitTextFits(const std::optional<std::string>& text, unsigned long limit)
{
    return !text || platform::NSString::length(*text) <= limit;
}

// The thumbnail must be an image Natter can show: bytes that decode, within the size.
bool ntLimitThumbFits(const std::optional<std::string>& data)
{
    if (!data)
        return true;
    if (data->size() > NTRequestLimits::maxThumbBytes)
        return false;
    const auto bitmap = platform::UIImageBitmap(platform::UIImage::imageWithData(*data));
    return bitmap && !bitmap->isEmpty();
}

bool ntLimitObjectFits(const NTMediaObject& object)
{
    using namespace NTRequestLimits;
    if (!object.objectType())
        return false;
    const auto data = object.objectData();
    if (!object.mainUrl() && !data)
        return false;
    for (const auto& url : object.urlFields())
        if (!ntLimitTextFits(url, maxUrlLength))
            return false;
    return !data || data->size() <= maxObjectDataBytes;
}

} // namespace

bool NTRequestLimits::passes(const NTMediaMessage& message)
{
    return ntLimitTextFits(message.title(), maxTitleLength)
        && ntLimitTextFits(message.description(), maxDescriptionLength) && ntLimitThumbFits(message.thumbData())
        && ntLimitTextFits(message.mediaTagName(), maxTagNameLength)
        && ntLimitTextFits(message.messageExt(), maxExtLength) && ntLimitTextFits(message.messageAction(), maxExtLength)
        && message.mediaObject() && ntLimitObjectFits(*message.mediaObject());
}

bool NTRequestLimits::passes(const SendMessageToNTReq& request)
{
    if (request.bText())
        return request.text() && !request.text()->empty() && ntLimitTextFits(request.text(), maxTextLength);
    return request.message() && passes(*request.message());
}
