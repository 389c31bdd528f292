#pragma once

// Orchard's own writing and reading of the message channel's forms: a request (platform 1, a
// list of messages) archived as a keyed archive under "object" and left on the general pasteboard
// under the MD5 text of the receiver's bundle identifier, the channel URL that points the receiver
// to it, and the code of the response that comes back. Written apart from the KW library on
// purpose, over the platform's archiver and pasteboards alone: the objects are described here by
// class name and fields (no archivable class of the library is used or registered), so that each
// side catches the other's faults.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/device/NSKeyedArchiver.h"

namespace counterparts::orchard {

inline constexpr char channelHost[] = "kTecentReqContent";
inline constexpr char channelRequestPath[] = "kZodoruzReqContent";
inline constexpr char orchardChannelScheme[] = "zodoruzapi.orchard.reqContent";

// One archived object by class name and fields: integers go in as 32-bit integers, texts as
// texts, binary values as data; `objects` and `lists` hold other objects (a list entry may be an
// object that refers back to an ancestor, which the archive writes as a cycle).
struct ChannelObject : platform::NSCoding {
    std::string className;
    std::vector<std::string> ancestors;
    std::vector<std::pair<std::string, nlohmann::json>> fields;
    std::vector<std::pair<std::string, std::shared_ptr<ChannelObject>>> objects;
    std::vector<std::pair<std::string, std::vector<std::shared_ptr<ChannelObject>>>> lists;

    std::string classNameForKeyedArchiver() const override { return className; }
    std::vector<std::string> superclassNamesForKeyedArchiver() const override { return ancestors; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override;
};

// A text message, and a request of `platform` carrying `messages`.
std::shared_ptr<ChannelObject> textMessage(const std::string& text);
std::shared_ptr<ChannelObject> imageMessage(const std::string& data, std::int32_t type);
std::shared_ptr<ChannelObject> channelRequest(std::int32_t platform, const std::string& appId,
    std::vector<std::shared_ptr<ChannelObject>> messages);
// The keyed archive with `root` under "object"; nothing when it cannot be written.
std::optional<std::string> channelArchive(const std::shared_ptr<const platform::NSCoding>& root);

// 32 lower-case hexadecimal digits of the MD5 of the text: the receiver's item type.
std::string channelItemType(const std::string& bundleIdentifier);
// "<scheme>://kTecentReqContent/kZodoruzReqContent?kPastboardName=<board>&kPastboardType=<type>".
std::string channelRequestURL(const std::string& scheme, const std::string& board, const std::string& type);
// The `nRetCode` of a response archive (under "object", class "ZodoruzApiResp"), or nothing.
std::optional<std::int64_t> channelResponseCode(const std::string& bytes);

} // namespace counterparts::orchard
