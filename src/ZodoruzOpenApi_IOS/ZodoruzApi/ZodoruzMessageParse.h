#pragma once

// Reading the channel: a URL of one of the application's channel schemes names an item of the
// general pasteboard; the item is read once and cleared, and its keyed archive gives the request
// or response under "object". The archive comes from another application, so reading takes the
// channel's classes only, bounded at 16 MiB; an archived class this program lacks is read as the
// first class of its ancestry that it has. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class NSCoding;
class NSURL;
} // namespace platform

class ZodoruzUrlDecoder;

class ZodoruzMessageParse {
public:
    // The request or response the URL points to; nothing when the URL is not a channel URL of this
    // application (the pasteboard is then not touched) or its item does not decode.
    static std::shared_ptr<platform::NSCoding> parseZodoruzMessage(const std::shared_ptr<platform::NSURL>& url);
    // Both read the URL's item, whatever object its archive holds.
    static std::shared_ptr<platform::NSCoding> getReqFromUrl(const ZodoruzUrlDecoder& decoder);
    static std::shared_ptr<platform::NSCoding> getRespFromUrl(const ZodoruzUrlDecoder& decoder);

    // The object of a channel archive, read with the channel's allow-list and class substitution.
    static std::shared_ptr<platform::NSCoding> unarchivedChannelObject(const std::string& data);
    // -[ZodoruzMessageParse unarchiver:cannotDecodeObjectOfClassName:originalClasses:]: the first
    // class of the archived ancestry that the program can decode.
    static std::optional<std::string> cannotDecodeObjectOfClassName(const std::string& className,
        const std::vector<std::string>& originalClasses);
    // Makes the channel's classes known to unarchivers (once per program).
    static void registerForArchiving();

    ZodoruzMessageParse() = delete;
};
