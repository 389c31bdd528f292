/*
 * Acts as KW's application delegate. At launch it loads the stored shares and builds a navigation
 * stack over a home page. Each opened address is logged and then routed to a share page, an SSO
 * login or a plain page. One PendingShare holds the state of a share and is shared by the page's
 * actions: readShare parses and logs it, fillShare redraws the page from that state, loadFriends,
 * pick and send change the state and redraw, and answer ends the share by opening the sender's
 * callback address. Callbacks hold the delegate and pages weakly, so late network replies do
 * nothing once these are gone, and sent shares are mirrored to a JSON file in the documents
 * directory.
 */
#include "counterparts/kw/KWDelegate.h"

#include "counterparts/kw/KWAppService.h"
#include "counterparts/kw/KWSsoForms.h"
#include "counterparts/natter/NatterScreens.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/net/NSURL.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/NSAttributedString.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace counterparts::kw {

using namespace platform;

namespace {

constexpr char sentFile[] = "kw_sent.json";
constexpr char cancelled[] = "用户取消";
constexpr int answerSent = 0;
constexpr int answerCancelled = -4;
constexpr int answerUnreadable = -5;

// Milliseconds since the epoch, truncated.
int64_t nowMs() { return static_cast<int64_t>(NSDate::date().timeIntervalSince1970() * 1000); }

bool isShareAddress(const NSURL& url)
{
    std::string scheme = url.scheme().value_or("");
    for (auto& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "mkwapi" && url.host() == std::optional<std::string>("share") && url.path() == "/to_fri";
}

// The icon KW shows for an application: the largest of its icon files.
std::optional<std::string> iconOf(const RegisteredApplication& application)
{
    std::optional<std::string> icon;
    // Largest means most bytes; on a tie the earlier file stays, and an application without icon
    // files yields nothing.
    for (const auto& [name, bytes] : application.iconFiles)
        if (!icon || bytes.size() > icon->size())
            icon = bytes;
    return icon;
}

// A page's action that needs both the delegate and the page, and does nothing once either is gone.
template <class Action>
std::function<void()> onPage(std::weak_ptr<KWDelegate> delegate, std::weak_ptr<Page> page, Action action)
{
    return platform::bindWeak(std::move(page),
        [delegate = std::move(delegate), action](Page& shown) { platform::bindWeak(delegate, action)(shown); });
}

// A button for the bar, white on KW's colour.
std::shared_ptr<UIButton> barButton(const std::string& title, std::function<void()> action)
{
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame({ { 0, 0 }, { 48, 30 } });
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->addTarget([action = std::move(action)](const std::shared_ptr<UIControl>&) { action(); },
        UIControlEventTouchUpInside);
    return button;
}

} // namespace

// The same blue as the bar set at launch.
void paintKWPage(Page& page) { page.setAccentColor(UIColor::rgb255(18, 150, 219)); }

void paintKWBar(UINavigationBar& bar, const UIColor& color)
{
    bar.setBarTintColor(color);
    bar.setTintColor(UIColor::whiteColor());
    bar.setTitleTextAttributes({ UIFont::boldSystemFontOfSize(17), UIColor::whiteColor(), std::nullopt });
    // Opaque, so that every page starts below the bar, the home screen included.
    bar.setTranslucent(false);
}

KWDelegate::KWDelegate(std::shared_ptr<KWAppLog> log)
    : log_(std::move(log))
{
}

std::shared_ptr<UIWindow> KWDelegate::window() const { return window_; }

bool KWDelegate::applicationDidFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>&, const nlohmann::json&)
{
    // The stored shares are loaded before any page is built, so the home page lists them.
    loadSent();
    window_ = UIWindow::create(UIScreen::mainScreen().bounds());
    home_ = Page::create(KWDisplayName);
    paintKWPage(*home_);
    // The home page draws itself through onShow; the delegate is held weakly, so the page does not
    // keep it alive.
    home_->onShow = platform::bindWeak(weak_from_this(), [](KWDelegate& self, Page& page) { self.showHome(page); });
    navigation_ = UINavigationController::create(home_);
    paintKWBar(*navigation_->navigationBar(), UIColor::rgb255(18, 150, 219));
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
    return true;
}

bool KWDelegate::applicationOpenURL(const std::shared_ptr<UIApplication>&, const std::shared_ptr<NSURL>& url,
    const std::optional<std::string>& sourceApplication, const nlohmann::json&)
{
    if (!url)
        return false;
    // Every opened address is logged before it is handled, with "read" and "answer" null until
    // filled in later; the entry's index is passed on so later steps write into this entry.
    log_->opened.push_back({ { "url", url->absoluteString() },
        { "source", sourceApplication ? nlohmann::json(*sourceApplication) : nlohmann::json() }, { "atMs", nowMs() },
        { "read", nullptr }, { "answer", nullptr } });
    // Returns to the home page first, so the page for the new address replaces whatever was being
    // shown.
    navigation_->popToRootViewControllerAnimated(false);
    if (isShareAddress(*url))
        readShare(log_->opened.size() - 1, url->query().value_or(""));
    else if (isSsoLoginAddress(*url))
        readSsoLogin(log_->opened.size() - 1, *url);
    else
        showOther(url->absoluteString());
    return true;
}

void KWDelegate::readShare(std::size_t index, const std::string& rawQuery)
{
    auto pending = std::make_shared<PendingShare>();
    pending->openedIndex = index;
    pending->share = counterparts::kw::readShare(rawQuery);
    auto read = pending->share.view();
    // The registry's state, count and skipped entries go into the log next to the share as it was
    // read.
    const auto registry = readRegistry();
    read["registry"] = { { "state", registry.state }, { "applications", registry.applications.size() },
        { "skipped", registry.skipped } };
    read["sender"] = nullptr;
    const auto& scheme = pending->share.callbackName;
    // The sender is the first registered application whose scheme equals the share's callbackName.
    for (const auto& application : registry.applications)
        if (scheme && application.scheme == *scheme) {
            pending->senderName = application.displayName;
            pending->senderIcon = iconOf(application);
            read["sender"] = { { "scheme", application.scheme }, { "displayName", application.displayName },
                { "bundleIdentifier", application.bundleIdentifier }, { "version", application.version } };
            break;
        }
    // The name falls back in turn from the registered name to thirdAppDisplayName, then the
    // callback scheme, then "应用".
    if (pending->senderName.empty())
        pending->senderName = pending->share.thirdAppDisplayName.value_or(scheme.value_or("应用"));
    log_->opened[index]["read"] = std::move(read);

    const int type = pending->share.shareType;
    // Only type 0 (friend) and type 1 (orchard) are handled; other types, or a share that could
    // not be read, get the unreadable page and the -5 answer.
    if (!pending->share.readable() || (type != 0 && type != 1)) {
        showUnreadable(pending);
        return;
    }
    auto page = pushPage(type == 1 ? "分享到果园" : "发送给好友");
    // The share ends through its buttons only, so that the application always hears how it ended.
    page->navigationItem()->setHidesBackButton(true);
    fillShare(pending, *page);
    // Only a share to a friend needs the friend list; an orchard share can be posted at once.
    if (type == 0)
        loadFriends(pending, page);
}

void KWDelegate::loadFriends(const std::shared_ptr<PendingShare>& pending, const std::shared_ptr<Page>& page)
{
    callKWApp("/kwapp/friends?uin=" + std::to_string(KWSignedInUin), std::nullopt,
        platform::bindWeak(page, [pending](Page& page, std::optional<nlohmann::json> answer, std::string problem) {
            // A reply without a "friends" array is treated as a failure; with an empty problem
            // text, the page then shows "无法加载好友：" alone.
            if (answer && answer->contains("friends") && (*answer)["friends"].is_array())
                pending->friends = (*answer)["friends"];
            else
                pending->problem = "无法加载好友：" + problem;
            // A copy: refilling replaces the page's actions.
            if (auto refill = page.onShow)
                refill(page);
        }));
    // The page refills itself from the pending share when the friends arrive.
    page->onShow = platform::bindWeak(weak_from_this(), [pending](KWDelegate& self, Page& page) {
        // The page is cleared first, so that redrawing does not add a second copy of its contents.
        page.clear();
        self.fillShare(pending, page);
    });
}

void KWDelegate::fillShare(const std::shared_ptr<PendingShare>& pending, Page& page)
{
    const auto& share = pending->share;
    const bool toFriend = share.shareType == 0;
    page.addHeading(toFriend ? "发送给好友" : "分享到果园");
    if (pending->senderIcon)
        page.addPicture(*pending->senderIcon, 40);
    page.addText(pending->senderName);
    if (share.title)
        page.addText(*share.title);
    if (share.description)
        page.addText(*share.description);
    if (share.text)
        page.addText(*share.text);
    if (share.url)
        page.addText(*share.url);
    if (share.previewImageData)
        page.addPicture(*share.previewImageData, 80);
    else if (share.previewImageUrl)
        page.addText(*share.previewImageUrl);
    // Weak: the page holds these actions.
    const std::weak_ptr<Page> weakPage = std::static_pointer_cast<Page>(page.shared_from_this());
    if (toFriend) {
        page.addHeading("选择好友");
        // The loading line is shown only while neither a friend list nor a problem has arrived.
        if (pending->friends.is_null() && pending->problem.empty())
            page.addText("正在加载好友…");
        if (pending->friends.is_array())
            for (const auto& entry : pending->friends) {
                // A friend entry without a uin counts as 0; one without a nickname is labelled
                // with its uin.
                const auto uin = entry.value("uin", int64_t(0));
                const auto name = entry.value("nickname", std::to_string(uin));
                page.addButton(name, onPage(weak_from_this(), weakPage, [pending, uin](KWDelegate& kw, Page& page) {
                    kw.pick(pending, uin, page);
                }));
            }
        if (pending->picked)
            for (const auto& entry : pending->friends)
                if (entry.value("uin", int64_t(0)) == *pending->picked)
                    page.addText("已选：" + entry.value("nickname", std::string()));
    }
    if (!pending->problem.empty())
        page.addText(pending->problem);
    // The answers sit in the bar, always in reach however long the share's page runs.
    auto confirm = barButton(toFriend ? "发送" : "发表",
        onPage(weak_from_this(), weakPage, [pending](KWDelegate& kw, Page& page) { kw.send(pending, page); }));
    // An orchard share can be confirmed at once; a share to a friend only after a friend is
    // picked, and neither kind while a send is under way.
    const bool ready = !pending->sending && (!toFriend || pending->picked);
    confirm->setEnabled(ready);
    confirm->setAlpha(ready ? 1.0 : 0.4);
    page.navigationItem()->setRightBarButtonItem(UIBarButtonItem::createWithCustomView(confirm));
    page.navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithCustomView(
        barButton("取消", platform::bindWeak(weak_from_this(), [pending](KWDelegate& kw) {
            // Cancelling answers -4 with the cancel text as its description.
            kw.answer(*pending, answerCancelled, std::string(cancelled));
        }))));
}

void KWDelegate::pick(const std::shared_ptr<PendingShare>& pending, int64_t uin, Page& page)
{
    pending->picked = uin;
    // Redrawing shows the picked friend and enables the send button.
    page.clear();
    fillShare(pending, page);
}

void KWDelegate::send(const std::shared_ptr<PendingShare>& pending, Page& shown)
{
    // The page stays until the platform answers: the answer refills it.
    const auto page = std::static_pointer_cast<Page>(shown.shared_from_this());
    const auto& share = pending->share;
    const bool toFriend = share.shareType == 0;
    // Guards against a second send while one is under way, and against a friend share with nobody
    // picked.
    if (pending->sending || (toFriend && !pending->picked))
        return;
    // The title falls back to the share's text, then to empty; the preview bytes travel
    // base64-encoded.
    nlohmann::json body = { { "route", "app" }, { "target", toFriend ? "friend" : "orchard" }, { "uin", KWSignedInUin },
        { "sender", share.callbackName.value_or("") }, { "senderName", pending->senderName },
        { "title", share.title.value_or(share.text.value_or("")) }, { "description", share.description.value_or("") },
        { "url", share.url.value_or("") }, { "fileType", share.fileType },
        { "preview", share.previewImageData ? base64Encode(*share.previewImageData) : std::string() },
        { "previewUrl", share.previewImageUrl.value_or("") }, { "cflag", share.cflag.value_or(0) } };
    if (toFriend)
        body["friend"] = *pending->picked;
    // Setting sending and redrawing disables the button until the platform replies.
    pending->sending = true;
    pending->problem.clear();
    page->clear();
    fillShare(pending, *page);
    callKWApp("/kwapp/shares", body,
        platform::bindWeak(weak_from_this(),
            [pending, page, body](KWDelegate& self, std::optional<nlohmann::json> answer, std::string problem) {
                // sending is reset on both outcomes; after a failure the page is redrawn with the
                // problem and the share stays open to try again.
                pending->sending = false;
                if (!answer) {
                    pending->problem = "发送失败：" + problem;
                    page->clear();
                    self.fillShare(pending, *page);
                    return;
                }
                // The kept copy drops the base64 preview but keeps its size, along with the time
                // and the picked friend's nickname.
                auto kept = body;
                kept.erase("preview");
                kept["previewBytes"] = pending->share.previewImageData ? pending->share.previewImageData->size() : 0;
                kept["atMs"] = nowMs();
                if (pending->picked)
                    for (const auto& entry : pending->friends)
                        if (entry.value("uin", int64_t(0)) == *pending->picked)
                            kept["friendName"] = entry.value("nickname", std::string());
                self.log_->sent.push_back(std::move(kept));
                // The file is rewritten after every send, so the next launch loads the list again.
                self.saveSent();
                self.showSent(pending);
            }));
}

void KWDelegate::showSent(const std::shared_ptr<PendingShare>& pending)
{
    // The share page is replaced by the confirmation; its back button is hidden, so the only way
    // out is the button that answers.
    navigation_->popToRootViewControllerAnimated(false);
    auto page = pushPage(KWDisplayName);
    page->navigationItem()->setHidesBackButton(true);
    page->addHeading("已发送");
    page->addButton("返回" + pending->senderName, platform::bindWeak(weak_from_this(), [pending](KWDelegate& self) {
        // A sent share answers 0 with no description.
        self.answer(*pending, answerSent, std::nullopt);
    }));
}

void KWDelegate::showUnreadable(const std::shared_ptr<PendingShare>& pending)
{
    auto page = pushPage(KWDisplayName);
    page->navigationItem()->setHidesBackButton(true);
    page->addHeading("无法读取分享内容");
    for (const auto& problem : pending->share.problems)
        page->addText(problem);
    page->addButton("返回", platform::bindWeak(weak_from_this(), [pending](KWDelegate& self) {
        // An unreadable share answers -5 with no description.
        self.answer(*pending, answerUnreadable, std::nullopt);
    }));
}

void KWDelegate::showOther(const std::string& url)
{
    auto page = pushPage(KWDisplayName);
    page->addHeading("收到的请求");
    page->addText(shortened(url, 300));
    page->addButton("返回", platform::bindWeak(weak_from_this(), [](KWDelegate& self) {
        self.navigation_->popToRootViewControllerAnimated(false);
    }));
}

void KWDelegate::answer(const PendingShare& pending, int error, const std::optional<std::string>& description)
{
    // Returns to the home page first, so KW shows its home whatever happens next.
    navigation_->popToRootViewControllerAnimated(false);
    auto& entry = log_->opened[pending.openedIndex];
    const auto& scheme = pending.share.callbackName;
    // A share without a callback scheme has only its error logged, with a null url, and no
    // application is opened.
    if (!scheme || scheme->empty()) {
        // Nobody to answer: KW stays in front.
        entry["answer"] = { { "error", error }, { "url", nullptr } };
        return;
    }
    // KW's own address is built from the scheme, error and description, then handed to the log,
    // which may swap it for the configured override and use up one of its times.
    const auto address = log_->answerAddress(counterparts::kw::answerAddress(*scheme, error, description));
    entry["answer"] = { { "error", error }, { "url", address } };
    const auto application = UIApplication::sharedApplication();
    const auto url = NSURL::URLWithString(address);
    // Alerts when there is no application object, when the address does not parse, or when openURL
    // refuses it; the log still records the address.
    if (!application || !url || !application->openURL(url))
        UIAlertView::create(KWDisplayName, "无法返回应用", {}, "确定", {})->show();
}

std::shared_ptr<Page> KWDelegate::pushPage(const std::string& title)
{
    auto page = Page::create(title);
    paintKWPage(*page);
    navigation_->pushViewController(page, false);
    page->clear();
    return page;
}

void KWDelegate::showHome(Page& page)
{
    page.addText("已登录：" + std::string(KWSignedInName) + "（" + std::to_string(KWSignedInUin) + "）");
    page.addHeading("已登记的应用");
    const auto registry = readRegistry();
    // An empty list says whether the registry could not be read or simply has no applications.
    if (registry.applications.empty())
        page.addText(registry.state == "unreadable" ? "（无法读取）" : "（无）");
    for (const auto& application : registry.applications) {
        if (const auto icon = iconOf(application))
            page.addPicture(*icon, 40);
        page.addText(application.displayName.empty() ? application.bundleIdentifier : application.displayName);
        page.addText("scheme：" + application.scheme);
    }
    page.addHeading("已发送");
    if (log_->sent.empty())
        page.addText("（无）");
    // Walks the list backwards to show the newest first, since shares are appended newest last.
    for (auto sent = log_->sent.rbegin(); sent != log_->sent.rend(); ++sent) {
        const bool toFriend = sent->value("target", std::string()) == "friend";
        page.addText((toFriend ? "发送给 " + sent->value("friendName", std::string()) : std::string("分享到果园"))
            + "：" + sent->value("title", std::string()));
        page.addText("来自 " + sent->value("senderName", std::string()));
    }
}

std::string KWDelegate::sentPath() const
{
    // The first documents directory in the user domain, with tilde expanded.
    return NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true)[0] + "/" + sentFile;
}

void KWDelegate::loadSent()
{
    // The list is reset first, because the log outlives installations: a missing or malformed file
    // then leaves an empty list rather than the shares of an earlier installation.
    log_->sent = nlohmann::json::array();
    const auto bytes = NSData::dataWithContentsOfFile(sentPath());
    if (!bytes)
        return;
    // Parsed without exceptions; anything other than an array is ignored.
    auto kept = nlohmann::json::parse(*bytes, nullptr, false);
    if (kept.is_array())
        log_->sent = std::move(kept);
}

void KWDelegate::saveSent() const
{
    // Serialised with the replace handler, so invalid UTF-8 in a stored share does not throw.
    NSData::writeToFile(log_->sent.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), sentPath(), true);
}

} // namespace counterparts::kw
