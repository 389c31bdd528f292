#pragma once

// Orchard's exchanges with the applications that use the KW library, beside its feed:
// - a dialog command, "morchardopensdkapi://orapp/<scheme>/<board>/<command>?generalpastboard=…",
//   whose values lie on the pasteboard the URL names: Orchard shows the dialog ("应用邀请",
//   "发送挑战"/"向TA炫耀", "请求礼物"/"赠送礼物") with "发送" and "取消", records the answer on the
//   open platform ("/kwapp/dialogs"), and answers the application with an archived `APIResponse`
//   under "response_data" on the general pasteboard, at
//   "<scheme>://orapp/<board>/<command>?generalpastboard=1";
// - the message channel: "发消息给应用" on its home leaves a request (one text message) on the
//   general pasteboard for the KW demo application and opens its channel scheme, as the open
//   platform lists it; the response comes back at "zodoruzapi.orchard.reqContent://…" and its
//   code is shown.
// Everything read here comes from another application and is checked before it is shown or
// answered. Main thread.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {
class NSURL;
class UINavigationController;
} // namespace platform

namespace counterparts {
struct KWAppLog;
} // namespace counterparts

namespace counterparts::orchard {

// The application Orchard's home sends channel messages to: the KW demo application.
inline constexpr char channelReceiverAppId[] = "1104000001";

// A dialog command as Orchard reads it; nothing when the URL is not one.
struct DialogCommand {
    std::string scheme;
    std::string board;
    std::string command;
    bool generalPasteboard = false;
    // The values the application left, or null when the item is missing or unreadable.
    nlohmann::json values;
};
std::optional<DialogCommand> readDialogCommand(const platform::NSURL& url);
// The screen's title for a command and its values; nothing for a command Orchard does not offer.
std::optional<std::string> dialogTitle(const DialogCommand& command);
// The bytes of {"response_data": <archived APIResponse>} Orchard leaves as its answer.
std::optional<std::string> dialogAnswerArchive(bool sent);

// Takes the URLs of the exchanges above: shows their screens on `navigation` and answers.
// False for any other URL, which Orchard shows as it always has.
bool openExchangeURL(platform::UINavigationController& navigation, const std::shared_ptr<platform::NSURL>& url,
    const std::shared_ptr<KWAppLog>& log);
// "发消息给应用": looks the receiver up on the open platform, leaves the request and opens it.
void sendChannelMessage(platform::UINavigationController& navigation, const std::shared_ptr<KWAppLog>& log);

} // namespace counterparts::orchard
