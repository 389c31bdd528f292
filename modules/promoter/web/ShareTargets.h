#pragma once

// What the two sharing screens (the general web page and the promotion links) have in common: the
// four targets in their order, the sending of a link to Natter (moments or chat) and to KW (Orchard
// or a friend), the KW control flags of the navigation context, and the alerts that tell how a
// send went. Each screen keeps its own success-alert flag and decides where the content comes
// from; the sending and the alerts are here once.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {
class UIImage;
class UINavigationController;
} // namespace platform

namespace ShareTargets {

struct Target {
    const char* panelTitle;
    const char* panelIcon;
    const char* tileTitle;
    const char* tileIcon;
};

// In panel index (web page) and tile tag − 1 (links screen) order: Natter moments, Natter chat,
// Orchard, KW friend.
inline constexpr std::array<Target, 4> targets { {
    { "纳特动态圈", "share_friend_icon", "纳特动态圈", "friend_icon" },
    { "纳特好友", "share_natter_icon", "纳特好友", "natter_icon" },
    { "果园", "share_kwspace_icon", "果园", "kwspace_icon" },
    { "kw好友", "share_kw_icon", "KW好友", "kw_icon" },
} };

enum class Kind { NatterMoments = 0, NatterChat = 1, Orchard = 2, KWFriend = 3 };

inline constexpr char panelTitle[] = "选择分享方式";
inline constexpr int natterChatScene = 0;
inline constexpr int natterMomentsScene = 1;

// What one target is sent: the texts, the link and the picture.
struct Content {
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> link;
    // The thumbnail to Natter, and to KW as PNG bytes when there is no preview address.
    std::shared_ptr<const platform::UIImage> image;
    std::optional<std::string> previewImageAddress;
};

// A web-page media message to Natter in the scene; answers what the Natter library answered.
bool sendToNatter(const Content& content, int scene);
// A news link to KW, to Orchard or to a friend, with the control flags; answers KW's result code.
int sendToKW(const Content& content, Kind kind, uint64_t cflag);

// The navigation context of the navigation controller (made empty when missing; it lives as long
// as the navigation controller does) and the KW control flags it asks for: the OR of its number
// values under keys beginning with "kKWAPICtrlFlag".
nlohmann::json& currentNavContext(const std::shared_ptr<platform::UINavigationController>& navigation);
uint64_t shareControlFlags(const std::shared_ptr<platform::UINavigationController>& navigation);

// The message of a KW result code that is worth an alert; nothing for a send (0), one that goes
// on (7, 8) and codes the table does not know.
std::optional<std::string> kwResultMessage(int code);
// The "Error" alert of a KW result that has a message.
void handleSendResult(int code);
// The "调用失败" alert when Natter refused a message.
void handleNTResultWith(bool sent);
// The "分享成功" alert.
void showSuccessAlertView();

} // namespace ShareTargets
