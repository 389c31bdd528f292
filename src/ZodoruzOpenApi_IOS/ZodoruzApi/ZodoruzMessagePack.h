#pragma once

// Writing the channel: the keyed archive of a request or response under "object", the check of
// its message objects, and putting the archive on the general pasteboard as this application's
// item (the MD5 text of its bundle identifier). Main thread.

#include <memory>
#include <optional>
#include <string>

namespace platform {
class NSCoding;
} // namespace platform

class ZodoruzMessagePack {
public:
    // The archive of a `ZodoruzApiReq` or `ZodoruzApiResp`; nothing for any other object, or when
    // a text in it cannot be written.
    static std::optional<std::string> dataWithZodoruzReqMessage(const std::shared_ptr<platform::NSCoding>& message);
    // Whether every message object of a request's list (of a response's request) keeps its
    // limits; other entries are not looked at. YES for any other object and for an empty list.
    static bool messageVaild(const std::shared_ptr<platform::NSCoding>& message);
    // Puts the bytes on the general pasteboard; for Orchard (platform 1) the answer URL to it,
    // for any other platform nothing.
    static std::optional<std::string> packZodoruzRespMessage(const std::string& data, int platform);
    // Puts the bytes on the general pasteboard.
    static void packZodoruzReqMessage(const std::string& data, const std::optional<std::string>& appId);

    ZodoruzMessagePack() = delete;
};
