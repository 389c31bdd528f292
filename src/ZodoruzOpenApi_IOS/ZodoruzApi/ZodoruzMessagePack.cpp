/*
 * Turns channel requests and responses into keyed-archive bytes and places those bytes on the
 * general pasteboard for the peer application. dataWithZodoruzReqMessage archives under the root
 * key, and messageVaild checks the message objects carried. The two pack functions store the bytes
 * under this application's item type. Only a response sent to Orchard also yields the URL that
 * names the pasteboard and the item type.
 */
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzMessagePack.h"

#include "platform/device/NSKeyedArchiver.h"
#include "platform/device/UIPasteboard.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiReq.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiResp.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiUtil.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzMessageObjects.h"

std::optional<std::string> ZodoruzMessagePack::dataWithZodoruzReqMessage(
    const std::shared_ptr<platform::NSCoding>& message)
{
    // Anything other than a request or a response, including null, gives no data.
    if (!std::dynamic_pointer_cast<ZodoruzApiReq>(message) && !std::dynamic_pointer_cast<ZodoruzApiResp>(message))
        return std::nullopt;
    platform::NSKeyedArchiver archiver;
    archiver.encodeObject(std::static_pointer_cast<const platform::NSCoding>(message), zodoruzapi::kArchiveRootKey);
    auto data = archiver.finishEncoding();
    if (!data.hasValue())
        return std::nullopt;
    return std::move(data).value();
}

bool ZodoruzMessagePack::messageVaild(const std::shared_ptr<platform::NSCoding>& message)
{
    std::shared_ptr<ZodoruzApiReq> request = std::dynamic_pointer_cast<ZodoruzApiReq>(message);
    if (const auto response = std::dynamic_pointer_cast<ZodoruzApiResp>(message))
        request = response->objReq;
    // Neither a request nor a response holding a request leaves nothing to check, so it counts as
    // valid.
    if (!request)
        return true;
    for (const auto& entry : request->arrMessage) {
        const auto object = std::dynamic_pointer_cast<ZodoruzBaseMessageObj>(entry);
        // List entries that are not message objects are skipped; the first invalid one fails the
        // whole list.
        if (object && !object->isVaild())
            return false;
    }
    return true;
}

std::optional<std::string> ZodoruzMessagePack::packZodoruzRespMessage(const std::string& data, int platform)
{
    const auto type = ZodoruzApiUtil::pasteboardItemType("zodoruzApi error: CFBundleIdentifier没填写");
    const auto board = platform::UIPasteboard::generalPasteboard();
    board->setData(data, type);
    // The bytes are stored before this check, so for platform 0 the data is placed but no URL is
    // returned.
    if (platform != zodoruzapi::kPlatformOrchard)
        return std::nullopt;
    const std::string base = std::string(zodoruzapi::kOrchardChannelScheme) + "://" + zodoruzapi::kChannelHost + "/"
        + zodoruzapi::kResponsePath;
    return ZodoruzApiUtil::GetURLWithParam(base,
        { { zodoruzapi::kPasteboardNameKey, board->name() }, { zodoruzapi::kPasteboardTypeKey, type } });
}

void ZodoruzMessagePack::packZodoruzReqMessage(const std::string& data, const std::optional<std::string>&)
{
    const auto type = ZodoruzApiUtil::pasteboardItemType("zodoruzApi error: CFBundleIdentifier每填写");
    platform::UIPasteboard::generalPasteboard()->setData(data, type);
}
