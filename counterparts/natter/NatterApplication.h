#pragma once

// Natter, the chat application on the phone that the applications using its library talk to. It
// reads the records they leave (NatterForms), shows what is to be sent ("发送给朋友" or
// "分享到动态圈") with "发送" and "取消", keeps what was sent in its sandbox, lists the registered
// applications on its home screen "纳特", and answers through the application's own scheme. It
// also serves the login ("授权登录"), pay ("确认支付"), card ("添加到卡包") and official-account
// addresses, takes an application's responses ("收到应用内容"), and from an application's page
// starts requests of its own (get content, open in the application, launch).
//
// What it was opened with, what it read and how it answered go into a log that outlives its
// processes (the simulator's control API and the tests read it); the log also carries the answer
// the simulator asks it to leave instead of its own (`nextAnswer`). Main thread only.
//
//   auto natter = counterparts::installNatter(*phone);

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "counterparts/Counterpart.h"
#include "platform/foundation/Result.h"
#include "platform/phone/PhoneApplication.h"

namespace platform {
class SimulatedPhone;
} // namespace platform

namespace counterparts {

inline constexpr char NatterBundleIdentifier[] = "fieldlark.counterpart.natter";
inline constexpr char NatterDisplayName[] = "纳特";
inline constexpr char NatterURLScheme[] = "natter";

// What Natter leaves at its next answers in place of its own: a record (the JSON view of
// NatterForms) under the AppID, or the whole "content" item's bytes; and the address it opens.
struct NatterNextAnswer {
    std::optional<nlohmann::json> record;
    std::optional<std::string> content;
    std::optional<std::string> url;
    int times = 1;
};

struct NatterLog {
    // {"url", "source", "atMs", "record" (as read, or null), "contentFormat" ("binary", "other" or
    // "none": what the item held), "answer" ({"result", "url", "record"} or null)}, in order.
    nlohmann::json opened = nlohmann::json::array();
    // The registration board as Natter last read it.
    nlohmann::json registered = nlohmann::json::object();
    // What was sent, as kept in Natter's sandbox: {"scene", "title", "link"|"text", "sender", ...}.
    nlohmann::json messages = nlohmann::json::array();
    // The requests Natter started from an application's page, in order: {"appID", "name", "record"
    // (as left, or null), "url", "atMs"}.
    nlohmann::json requests = nlohmann::json::array();
    std::optional<NatterNextAnswer> nextAnswer;

    // {"installed", "opened", "registered", "messages", "requests"}.
    nlohmann::json describe(bool installed) const;
    // {"nextAnswer": {"record"? | "contentBase64"?, "url"?, "times"?}}; an error text for a
    // malformed one, which changes nothing.
    std::optional<std::string> setNextAnswer(const nlohmann::json& request);
};

// The application as the phone installs it; `bundlePath` holds its icon.
platform::PhoneApplication natterApplication(std::shared_ptr<NatterLog> log, std::string bundlePath = {});
// Installs it (replacing an earlier installation) and answers its log.
platform::Result<std::shared_ptr<NatterLog>> installNatter(platform::SimulatedPhone& phone,
    std::shared_ptr<NatterLog> log = nullptr, std::string bundlePath = {});

// Natter's install record, holding `log` (a new one when none is given).
Counterpart natterCounterpart(std::shared_ptr<NatterLog> log = nullptr, std::string bundlePath = {});

} // namespace counterparts
