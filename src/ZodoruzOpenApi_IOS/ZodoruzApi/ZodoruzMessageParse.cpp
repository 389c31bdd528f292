/*
 * Reads a message another application sent over the channel. `parseZodoruzMessage` accepts only a
 * URL whose scheme is one of this application's channel schemes, whose host is the channel host
 * and whose path is the request or response path. `readItem` then takes the pasteboard type named
 * in the URL's query, reads that item from the general pasteboard and removes it.
 * `unarchivedChannelObject` decodes the bytes against the fixed class allow-list, after
 * `registerForArchiving` has made those classes known. An unknown archived class is read as its
 * first registered ancestor.
 */
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzMessageParse.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "platform/device/NSKeyedUnarchiver.h"
#include "platform/device/UIPasteboard.h"
#include "platform/foundation/NSLog.h"
#include "src/KWApi/KWPasteboard.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiReq.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiResp.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiUtil.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzMessageObjects.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzUrlDecoder.h"

namespace {

// The allow-list handed to every channel unarchiving. It is built once and names exactly the eight
// classes `registerForArchiving` registers; a class added to one list and not the other is either
// refused or undecodable.
const std::set<std::string>& channelClasses()
{
    static const std::set<std::string> classes { "ZodoruzApiReq", "ZodoruzApiResp", "ZodoruzBaseMessageObj",
        "ZodoruzTextMessageObjV1", "ZodoruzImageMessageObjV1", "ZodoruzAudioMessageObjV1", "ZodoruzVideoMessageV1",
        "ZodoruzImageAndVideoMessageObjV1" };
    return classes;
}

// Shared by the request and response paths, which differ only in the URL path. The name is only
// logged. The type picks the item. An empty or missing type answers nothing and leaves the
// pasteboard alone.
std::shared_ptr<platform::NSCoding> readItem(const ZodoruzUrlDecoder& decoder)
{
    const auto& query = decoder.queryItem();
    platform::NSLog("%@", query.value(zodoruzapi::kPasteboardNameKey, std::string("(null)")));
    const auto type = query.value(zodoruzapi::kPasteboardTypeKey, std::string());
    if (type.empty())
        return nullptr;
    const auto board = platform::UIPasteboard::generalPasteboard();
    const auto data = board->dataForPasteboardType(type);
    // The item is removed before it is decoded, so the same message is read at most once, even
    // when decoding fails.
    KWPasteboard::removeType(board, type);
    if (!data)
        return nullptr;
    auto object = ZodoruzMessageParse::unarchivedChannelObject(*data);
    if (!object)
        platform::NSLog("exception 序列化对象的时候出错");
    return object;
}

} // namespace

// Guarded by `call_once`, so every unarchiving can call it first without registering the classes
// twice.
void ZodoruzMessageParse::registerForArchiving()
{
    // The unarchivers' table of classes is the program's, like the code it names.
    static std::once_flag once;
    std::call_once(once, [] {
        using platform::NSKeyedUnarchiver;
        NSKeyedUnarchiver::registerClass("ZodoruzApiReq", &ZodoruzApiReq::initWithCoder);
        NSKeyedUnarchiver::registerClass("ZodoruzApiResp", &ZodoruzApiResp::initWithCoder);
        NSKeyedUnarchiver::registerClass("ZodoruzBaseMessageObj", &ZodoruzBaseMessageObj::initWithCoder);
        NSKeyedUnarchiver::registerClass("ZodoruzTextMessageObjV1", &ZodoruzTextMessageObjV1::initWithCoder);
        NSKeyedUnarchiver::registerClass("ZodoruzImageMessageObjV1", &ZodoruzImageMessageObjV1::initWithCoder);
        NSKeyedUnarchiver::registerClass("ZodoruzAudioMessageObjV1", &ZodoruzAudioMessageObjV1::initWithCoder);
        NSKeyedUnarchiver::registerClass("ZodoruzVideoMessageV1", &ZodoruzVideoMessageV1::initWithCoder);
        NSKeyedUnarchiver::registerClass("ZodoruzImageAndVideoMessageObjV1",
            &ZodoruzImageAndVideoMessageObjV1::initWithCoder);
    });
}

// The unarchiver's class name is ignored; only the archived ancestry counts, in the order given.
// For example, with ["MyTextObj", "ZodoruzTextMessageObjV1", "ZodoruzBaseMessageObj"] and only the
// latter two registered, the answer is "ZodoruzTextMessageObjV1". With none registered it is
// nothing, and the class stays undecodable.
std::optional<std::string> ZodoruzMessageParse::cannotDecodeObjectOfClassName(const std::string&,
    const std::vector<std::string>& originalClasses)
{
    const auto found = std::find_if(originalClasses.begin(), originalClasses.end(),
        [](const std::string& name) { return platform::NSKeyedUnarchiver::isClassRegistered(name); });
    if (found == originalClasses.end())
        return std::nullopt;
    return *found;
}

std::shared_ptr<platform::NSCoding> ZodoruzMessageParse::unarchivedChannelObject(const std::string& data)
{
    // Registration comes first so that both the allow-list and the substitution hook find the
    // classes even on the program's first read.
    registerForArchiving();
    // Decoding is bounded by the channel's size limit, reads the root object under the archive
    // key, and uses `cannotDecodeObjectOfClassName` for classes the archive names that this
    // program lacks.
    return platform::NSKeyedUnarchiver::unarchivedObject(data, channelClasses(), zodoruzapi::kMaxChannelArchiveBytes,
        zodoruzapi::kArchiveRootKey, &ZodoruzMessageParse::cannotDecodeObjectOfClassName);
}

std::shared_ptr<platform::NSCoding> ZodoruzMessageParse::parseZodoruzMessage(
    const std::shared_ptr<platform::NSURL>& url)
{
    const auto decoder = ZodoruzUrlDecoder::decoderWithUrl(url);
    if (!decoder)
        return nullptr;
    const auto schemes = ZodoruzApiUtil::scheme(zodoruzapi::kChannelURLTypeName);
    // The scheme must appear in the list the application declares for the channel URL type. A URL
    // without a scheme, an application without that list, or any other host is rejected before the
    // pasteboard is touched.
    if (!schemes || !decoder->scheme || std::find(schemes->begin(), schemes->end(), *decoder->scheme) == schemes->end()
        || decoder->host != zodoruzapi::kChannelHost)
        return nullptr;
    // Any other path, or none, answers nothing.
    if (decoder->path == zodoruzapi::kRequestPath)
        return getReqFromUrl(*decoder);
    if (decoder->path == zodoruzapi::kResponsePath)
        return getRespFromUrl(*decoder);
    return nullptr;
}

std::shared_ptr<platform::NSCoding> ZodoruzMessageParse::getReqFromUrl(const ZodoruzUrlDecoder& decoder)
{
    return readItem(decoder);
}

std::shared_ptr<platform::NSCoding> ZodoruzMessageParse::getRespFromUrl(const ZodoruzUrlDecoder& decoder)
{
    return readItem(decoder);
}
