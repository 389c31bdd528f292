#pragma once

// KW's application delegate: launch and its home "KW", the routing of the addresses it is opened
// with, the share screens ("发送给好友", "分享到果园") and their answer through the sender's
// scheme. Main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "counterparts/kw/KWApplication.h"
#include "counterparts/kw/KWForms.h"
#include "platform/phone/UIApplicationDelegate.h"

namespace platform {
class UIColor;
class UINavigationBar;
class NSURL;
class UINavigationController;
class UIWindow;
} // namespace platform

namespace counterparts::natter {
class NatterPage;
} // namespace counterparts::natter

namespace counterparts::kw {

using Page = counterparts::natter::NatterPage;
struct SsoLoginRequest;

// A share waiting on its screen, with what its answer needs.
struct PendingShare {
    std::size_t openedIndex = 0;
    Share share;
    std::string senderName;
    std::optional<std::string> senderIcon;
    // null until the open platform answered; then [{"uin", "nickname", "online"}].
    nlohmann::json friends;
    std::string problem;
    std::optional<int64_t> picked;
    bool sending = false;
};

class KWDelegate : public platform::UIApplicationDelegate, public std::enable_shared_from_this<KWDelegate> {
public:
    explicit KWDelegate(std::shared_ptr<KWAppLog> log);

    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<platform::UIApplication>&,
        const nlohmann::json&) override;
    bool applicationOpenURL(const std::shared_ptr<platform::UIApplication>&,
        const std::shared_ptr<platform::NSURL>& url, const std::optional<std::string>& sourceApplication,
        const nlohmann::json&) override;
    bool respondsToApplicationOpenURL() const override { return true; }
    std::shared_ptr<platform::UIWindow> window() const override;

private:
    void showHome(Page& page);
    void readShare(std::size_t index, const std::string& rawQuery);
    void loadFriends(const std::shared_ptr<PendingShare>& pending, const std::shared_ptr<Page>& page);
    void fillShare(const std::shared_ptr<PendingShare>& pending, Page& page);
    void pick(const std::shared_ptr<PendingShare>& pending, int64_t uin, Page& page);
    void send(const std::shared_ptr<PendingShare>& pending, Page& page);
    void showSent(const std::shared_ptr<PendingShare>& pending);
    void showUnreadable(const std::shared_ptr<PendingShare>& pending);
    void showOther(const std::string& url);
    // The login through KW ("授权登录", KWDelegateSso.cpp).
    void readSsoLogin(std::size_t index, const platform::NSURL& url);
    void answerSsoLogin(std::size_t index, const std::shared_ptr<SsoLoginRequest>& request,
        const nlohmann::json& answer);
    void answer(const PendingShare& pending, int error, const std::optional<std::string>& description);
    std::shared_ptr<Page> pushPage(const std::string& title);
    std::string sentPath() const;
    void loadSent();
    void saveSent() const;

    std::shared_ptr<KWAppLog> log_;
    std::shared_ptr<platform::UIWindow> window_;
    std::shared_ptr<platform::UINavigationController> navigation_;
    std::shared_ptr<Page> home_;
};

// KW's blue, for its pages and Orchard's.
void paintKWPage(Page& page);
// The bar of KW and Orchard: `color`, white title and buttons, opaque.
void paintKWBar(platform::UINavigationBar& bar, const platform::UIColor& color);

} // namespace counterparts::kw
