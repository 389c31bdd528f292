#include "counterparts/orchard/OrchardChannelForms.h"

#include "base/Hex.h"
#include "counterparts/kw/KWForms.h"
#include "platform/security/CommonCrypto.h"

namespace counterparts::orchard {

void ChannelObject::encodeWithCoder(platform::NSKeyedArchiver& coder) const
{
    for (const auto& [key, value] : fields) {
        if (value.is_number_integer())
            coder.encodeInt32(value.get<std::int32_t>(), key);
        else
            coder.encodeObject(value, key);
    }
    for (const auto& [key, object] : objects)
        coder.encodeObject(std::static_pointer_cast<const platform::NSCoding>(object), key);
    for (const auto& [key, list] : lists)
        coder.encodeObjects(std::vector<std::shared_ptr<const platform::NSCoding>>(list.begin(), list.end()), key);
}

std::shared_ptr<ChannelObject> textMessage(const std::string& text)
{
    auto message = std::make_shared<ChannelObject>();
    message->className = "ZodoruzTextMessageObjV1";
    message->ancestors = { "ZodoruzBaseMessageObj" };
    message->fields = { { "nVersion", 0 }, { "sText", text } };
    return message;
}

std::shared_ptr<ChannelObject> imageMessage(const std::string& data, std::int32_t type)
{
    auto message = std::make_shared<ChannelObject>();
    message->className = "ZodoruzImageMessageObjV1";
    message->ancestors = { "ZodoruzBaseMessageObj" };
    message->fields = { { "nVersion", 1 },
        { "dataImage", nlohmann::json::binary(std::vector<std::uint8_t>(data.begin(), data.end())) },
        { "nType", type } };
    return message;
}

std::shared_ptr<ChannelObject> channelRequest(std::int32_t platform, const std::string& appId,
    std::vector<std::shared_ptr<ChannelObject>> messages)
{
    auto request = std::make_shared<ChannelObject>();
    request->className = "ZodoruzApiReq";
    request->fields = { { "nMessageType", 1 }, { "nPlatform", platform }, { "nSdkVersion", 1 }, { "nSeq", 1 },
        { "sAppID", appId } };
    request->lists = { { "arrMessage", std::move(messages) } };
    return request;
}

std::optional<std::string> channelArchive(const std::shared_ptr<const platform::NSCoding>& root)
{
    platform::NSKeyedArchiver archiver;
    archiver.encodeObject(root, "object");
    auto bytes = archiver.finishEncoding();
    if (!bytes.hasValue())
        return std::nullopt;
    return std::move(bytes).value();
}

std::string channelItemType(const std::string& bundleIdentifier)
{
    unsigned char digest[platform::CC_MD5_DIGEST_LENGTH];
    platform::CC_MD5(bundleIdentifier.data(), static_cast<platform::CC_LONG>(bundleIdentifier.size()), digest);
    return base::hexEncode(std::span<const std::uint8_t>(digest, sizeof digest), base::HexCase::Lower);
}

std::string channelRequestURL(const std::string& scheme, const std::string& board, const std::string& type)
{
    return scheme + "://" + channelHost + "/" + channelRequestPath + "?kPastboardName=" + board
        + "&kPastboardType=" + type;
}

std::optional<std::int64_t> channelResponseCode(const std::string& bytes)
{
    const auto response = kw::readKeyedArchiveUnder(bytes, "object");
    if (!response || !response->is_object() || response->value("$class", std::string()) != "ZodoruzApiResp")
        return std::nullopt;
    const auto code = response->find("nRetCode");
    if (code == response->end() || !code->is_number_integer())
        return std::nullopt;
    return code->get<std::int64_t>();
}

} // namespace counterparts::orchard
