#pragma once

// KW, the chat application on the phone that the applications using the KW library share to. It
// takes "mkwapi://share/to_fri?…" (reading the query, the large data and the registry with its own
// code, KWForms), shows "发送给好友" or "分享到果园" with the friends of its signed-in user 10001
// from the KW open platform, stores what is sent there, and answers through the sender's
// "callback_name" scheme with "response_from_kw". Its home "KW" lists the registered applications
// and the shares sent. Any other address is recorded and shown on a plain screen.
//
// Its profile decides which schemes it registers, and so which share routes the library finds:
// "full", "basic" or "old". What it was opened with, what it read and how it answered go into a
// log that outlives its processes (the simulator's control API and the tests read it); the log
// also carries the answer the simulator asks it to give instead of its own (`nextAnswer`). Main
// thread only.
//
//   auto kw = counterparts::kwCounterpart("full");
//   kw.install(*phone);

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "counterparts/Counterpart.h"
#include "platform/foundation/Result.h"
#include "platform/phone/PhoneApplication.h"

namespace platform {
class SimulatedPhone;
} // namespace platform

namespace counterparts {

inline constexpr char KWBundleIdentifier[] = "fieldlark.counterpart.kw";
inline constexpr char KWDisplayName[] = "KW";
// The host of the open platform's side for the KW and Orchard applications ("/kwapp/…"), which
// the phone maps to the back-end's KW port.
inline constexpr char KWAppHost[] = "kwapp.fieldlark.test";
// The user signed in to KW and Orchard on the phone.
inline constexpr int64_t KWSignedInUin = 10001;
inline constexpr char KWSignedInName[] = "王建国";

// The schemes KW registers under `profile`; empty for a profile it does not have.
std::vector<std::string> kwSchemes(const std::string& profile);

// What the KW and Orchard applications did, kept across their processes and installations.
struct KWAppLog {
    std::string profile = "full";
    // {"url", "source", "atMs", "read" (the share as read, or null), "answer" ({"error", "url"} or
    // null)}, in order.
    nlohmann::json opened = nlohmann::json::array();
    // The shares sent, newest last, as KW keeps them in its sandbox.
    nlohmann::json sent = nlohmann::json::array();
    // The address opened at the next answers in place of KW's own.
    struct NextAnswer {
        std::string url;
        int times = 1;
    };
    std::optional<NextAnswer> nextAnswer;

    // {"installed", "profile", "opened", "sent", "nextAnswer"}.
    nlohmann::json describe(bool installed) const;
    // {"profile"} (one of `profiles`) and {"nextAnswer": {"url", "times"?}}; an error text for a
    // malformed request, which changes nothing.
    std::optional<std::string> configure(const nlohmann::json& request, const std::vector<std::string>& profiles);
    // The address to open as the answer: `own`, or the next answer's while it lasts.
    std::string answerAddress(const std::string& own);
};

// The application as the phone installs it, with the schemes of the log's profile.
platform::PhoneApplication kwApplication(std::shared_ptr<KWAppLog> log);

// KW's install record. A profile change through `configure` installs it again on the phone it was
// last installed on, when it is installed there.
Counterpart kwCounterpart(std::string profile = "full", std::shared_ptr<KWAppLog> log = nullptr);

} // namespace counterparts
