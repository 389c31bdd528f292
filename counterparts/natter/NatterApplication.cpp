/*
 * Runs Natter's delegate on the simulated phone. At launch it picks a pasteboard transport, writes
 * its SDK board, reloads kept messages and builds a navigation stack whose root page draws the
 * home screen. Every opened address is first appended to the shared NatterLog and then routed by
 * its form to a screen. The share screens end in answer, which leaves a record, notes the answer
 * on that same log entry, returns to the root page and opens the caller's address. NatterLog also
 * carries a counted override of that answer, set through setNextAnswer, and the install helpers
 * hand one log to every delegate the phone creates.
 */
#include "counterparts/natter/NatterApplication.h"

#include <fstream>
#include <sstream>

#include "counterparts/natter/NatterDelegate.h"
#include "counterparts/natter/NatterForms.h"
#include "counterparts/natter/NatterScreens.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/UIDevice.h"
#include "platform/net/NSURL.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplication.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace counterparts {

using namespace platform;
using namespace counterparts::natter;

namespace {

// Kept under the first user documents directory; see messagesPath.
constexpr char messagesFile[] = "natter_messages.json";

// Formats a launch time kept as a text of seconds since 1970, in the formatter's time zone; "0"
// gives 1970-01-01 00:00:00 in UTC. A missing or non-text value gives "-". strtod reads only the
// leading number, so unparsable text becomes time zero.
std::string launchTimeText(const nlohmann::json& entry, const char* key)
{
    const auto seconds = recordText(entry, key);
    if (!seconds)
        return "-";
    NSDateFormatter formatter;
    formatter.setDateFormat("yyyy-MM-dd HH:mm:ss");
    return formatter.stringFromDate(NSDate::dateWithTimeIntervalSince1970(std::strtod(seconds->c_str(), nullptr)));
}

} // namespace

namespace natter {

// Milliseconds since 1970, truncated toward zero; used for every atMs stamp.
int64_t nowMs() { return static_cast<int64_t>(NSDate::date().timeIntervalSince1970() * 1000); }

// Splits on every "&", and each piece on its first "=", so "a=b=c" gives key a with value "b=c".
// An empty query or a trailing "&" yields an empty piece, which is skipped like any piece without
// "=". Only the value is percent-decoded; the key stays raw. A repeated key keeps its last value:
// "a=1&b=%20&a=2" gives {a: "2", b: " "}.
std::map<std::string, std::string> readQuery(const std::string& query)
{
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    // The <= lets the last piece, which ends at the string's end, be read; start then passes the
    // size and ends the loop.
    while (start <= query.size()) {
        const auto end = std::min(query.find('&', start), query.size());
        const auto pair = query.substr(start, end - start);
        if (const auto equals = pair.find('='); equals != std::string::npos) {
            const auto raw = pair.substr(equals + 1);
            values[pair.substr(0, equals)] = NSString::stringByRemovingPercentEncoding(raw).value_or(raw);
        }
        start = end + 1;
    }
    return values;
}

std::string escapeValue(const std::string& value)
{
    // Escapes every listed reserved character, "%" included, and leaves nothing unescaped; a
    // failed escape gives an empty text, not the raw value.
    return CFURLCreateStringByAddingPercentEscapes(value, "", "!*'();:@&=+$,/?%#[]").value_or("");
}

NatterDelegate::NatterDelegate(std::shared_ptr<NatterLog> log)
    : log_(std::move(log))
{
}

std::shared_ptr<UIWindow> NatterDelegate::window() const { return window_; }

// Order matters: the transport must be set before any record is read, and messages must be loaded
// before the home page can list them. onShow is the hook through which the root page draws the
// home screen from the log.
bool NatterDelegate::applicationDidFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>&,
    const nlohmann::json&)
{
    // The transport is chosen once per launch, from the system version the phone has then.
    transport_ = usesGeneralPasteboard(UIDevice::currentDevice().systemVersion()) ? Transport::General
                                                                                  : Transport::NamedBoards;
    writeSdkInformation();
    loadMessages();
    window_ = UIWindow::create(UIScreen::mainScreen().bounds());
    home_ = NatterPage::create(NatterDisplayName);
    home_->onShow
        = platform::bindWeak(weak_from_this(), [](NatterDelegate& self, NatterPage& page) { self.showHome(page); });
    navigation_ = UINavigationController::create(home_);
    navigation_->navigationBar()->setBarTintColor(UIColor::rgb255(38, 166, 91));
    navigation_->navigationBar()->setTintColor(UIColor::whiteColor());
    window_->setRootViewController(navigation_);
    window_->makeKeyAndVisible();
    return true;
}

// Logs every non-null address before routing, with record and answer left null; they are filled in
// later through the index kept here. Any non-null URL returns true, even one that falls to
// showOther. The stack is popped to the root first, so each request starts from the home screen.
bool NatterDelegate::applicationOpenURL(const std::shared_ptr<UIApplication>&, const std::shared_ptr<NSURL>& url,
    const std::optional<std::string>& sourceApplication, const nlohmann::json&)
{
    if (!url)
        return false;
    const std::string text = url->absoluteString();
    log_->opened.push_back(
        { { "url", text }, { "source", sourceApplication ? nlohmann::json(*sourceApplication) : nlohmann::json() },
            { "atMs", nowMs() }, { "record", nullptr }, { "answer", nullptr } });
    const std::size_t index = log_->opened.size() - 1;
    navigation_->popToRootViewControllerAnimated(false);

    // "natter://app/<AppID>/<form>?<query>"
    const std::string prefix = "natter://app/";
    std::string appID;
    std::string form;
    if (text.rfind(prefix, 0) == 0) {
        const auto rest = text.substr(prefix.size());
        const auto slash = rest.find('/');
        appID = rest.substr(0, slash);
        form = slash == std::string::npos ? "" : rest.substr(slash + 1);
    }
    const std::string rawQuery = url->query().value_or("");
    // Forms match by prefix with their trailing slash, so "sendreq" without a slash falls through
    // to showOther.
    const auto is = [&](const char* name) { return form.rfind(name, 0) == 0; };
    if (appID.empty())
        showOther(text, rawQuery);
    else if (form.empty())
        ; // "natter://app/<AppID>/": Natter opens on its home screen.
    else if (is("sendreq/"))
        readRequestRecord(appID, index, sourceApplication);
    else if (is("sendresp/"))
        readResponseRecord(appID, index);
    else if (is("auth/")) {
        const auto query = readQuery(rawQuery);
        // An absent key stays nullopt, which is distinct from a key present with an empty value.
        const auto value = [&](const char* key) {
            const auto found = query.find(key);
            return found == query.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        showAuth(appID, index, value("scope"), value("state"));
    } else if (is("pay/"))
        showPay(appID, index, readQuery(rawQuery));
    else if (is("cardpackage/"))
        showCards(appID, index, rawQuery);
    else if (is("openprofile/"))
        showProfile("公众号", readQuery(rawQuery));
    else if (is("jumptobizwebview/"))
        showProfile("公众号网页", readQuery(rawQuery));
    else
        showOther(text, rawQuery);
    return true;
}

// Takes the caller's record off the board, which empties it, and logs what the board held before
// choosing a screen. Command 1030 goes to the login form, and 1010 or 1020 to the share screen.
// Anything else, including no record for this AppID, goes to the unreadable screen, which answers
// -3.
void NatterDelegate::readRequestRecord(const std::string& appID, std::size_t index,
    const std::optional<std::string>& sourceApplication)
{
    const auto read = takeRecord(appID, transport_);
    PendingShare pending { appID, index, transport_, std::nullopt, nlohmann::json::object() };
    // "none" when nothing decoded, "binary" for a binary property-list header, and "other" for any
    // other form that decoded.
    log_->opened[index]["contentFormat"] = !read.decoded ? "none" : read.binary ? "binary" : "other";
    log_->opened[index]["appIDs"] = read.appIDs;
    if (read.record) {
        auto view = viewOf(*read.record);
        // The attachment shows in the log under natter_file as Base64, the same way viewOf shows
        // other data.
        if (read.fileData)
            view["natter_file"] = { { "base64", base64(*read.fileData) } };
        log_->opened[index]["record"] = view;
        pending.account = recordText(*read.record, "account");
    }
    const auto command = read.record ? recordNumber(*read.record, "command") : std::nullopt;
    if (command == 1030) {
        // Below 7 a login comes as a record.
        showAuth(appID, index, recordText(*read.record, "scope"), recordText(*read.record, "state"));
        return;
    }
    if (!command || (*command != 1010 && *command != 1020)) {
        showUnreadable(pending);
        return;
    }
    showShare(std::move(pending), *read.record, read.fileData, sourceApplication);
}

std::shared_ptr<NatterPage> NatterDelegate::pushPage(const std::string& title)
{
    auto page = NatterPage::create(title);
    navigation_->pushViewController(page, false);
    page->clear();
    return page;
}

// Rebuilds the home screen and refreshes log_->registered from the registration board. It is reset
// to an empty object when the board is absent or unreadable.
void NatterDelegate::showHome(NatterPage& page)
{
    page.addHeading("已登记的应用");
    const auto registered = registeredApplications();
    log_->registered = registered ? viewOf(*registered) : nlohmann::json::object();
    if (!registered || registered->empty())
        page.addText("（无）");
    if (registered)
        for (const auto& [appID, entry] : registered->items()) {
            if (const auto icon = recordData(entry, "appIcon"))
                page.addPicture(*icon, 57);
            // The name opens the application's page, where Natter starts its own requests.
            page.addButton(recordText(entry, "appName").value_or(appID),
                platform::bindWeak(weak_from_this(), [appID](NatterDelegate& self) { self.showApplication(appID); }));
            page.addText("AppID：" + appID);
            if (const auto description = recordText(entry, "appDescriptionSDK"))
                page.addText("简介：" + *description);
            page.addText("首次启动：" + launchTimeText(entry, "firstLaunchTime"));
            page.addText("最近启动：" + launchTimeText(entry, "laststLaunchTime"));
        }
    // Messages are grouped by scene: 0 under the first heading and 1 under the second. A message
    // with any other scene, or none (read as -1), shows under neither.
    for (const auto& [scene, heading] : { std::pair { 0, "聊天" }, std::pair { 1, "动态圈" } }) {
        page.addHeading(heading);
        bool any = false;
        for (const auto& message : log_->messages) {
            if (message.value("scene", -1) != scene)
                continue;
            any = true;
            if (message.contains("conversation"))
                page.addText("会话 " + message.value("conversation", std::string()));
            // A text message has no title, so its text shows in that place.
            page.addText(message.value("title", message.value("text", std::string())));
            if (message.contains("link"))
                page.addText(message.value("link", std::string()));
            page.addText("来自 " + message.value("sender", std::string()));
        }
        if (!any)
            page.addText("（无）");
    }
}
// Builds the message from the record while drawing the screen; nothing is kept until "发送". A scene
// of 1 goes to the second list, and any other value is stored as 0.
void NatterDelegate::showShare(PendingShare pending, const nlohmann::json& record,
    const std::optional<std::string>& fileData, const std::optional<std::string>& source)
{
    const auto scene = recordNumber(record, "scene").value_or(0);
    auto& message = pending.message;
    message["scene"] = scene == 1 ? 1 : 0;
    message["sender"] = senderName(pending.appID, source);
    message["atMs"] = nowMs();
    auto page = pushPage(scene == 1 ? "分享到动态圈" : "发送给朋友");
    page->addHeading(scene == 1 ? "分享到动态圈" : "发送给朋友");
    // Command 1020 carries only a title, which is stored as the message text; otherwise the record
    // describes a media object.
    if (recordNumber(record, "command") == 1020) {
        message["text"] = recordText(record, "title").value_or("");
        page->addText(message["text"].get<std::string>());
    } else {
        if (const auto thumb = recordData(record, "thumbData"))
            page->addPicture(*thumb, 60);
        message["title"] = recordText(record, "title").value_or("");
        page->addText(message["title"].get<std::string>());
        if (const auto description = recordText(record, "description"))
            page->addText(*description);
        const auto type = recordNumber(record, "objectType").value_or(0);
        const auto link = recordText(record, "mediaUrl").value_or("");
        // Object type 5 keeps only its link. Other types also keep their number, and an attachment
        // only shows its size on screen; it is not stored in the message.
        if (type == 5) {
            message["link"] = link;
            page->addText(link);
        } else {
            message["objectType"] = type;
            message["link"] = link;
            page->addText("类型 " + std::to_string(type) + (link.empty() ? "" : "：" + link));
            if (fileData)
                page->addText("附件 " + std::to_string(fileData->size()) + " 字节");
        }
    }
    // Moved into a shared pointer so both buttons refer to one pending share without copying the
    // message. Each callback is bound to a weak reference of the delegate.
    auto shared = std::make_shared<PendingShare>(std::move(pending));
    page->addButton("发送", platform::bindWeak(weak_from_this(), [shared](NatterDelegate& self) {
        // Sending appends the message and saves it before answering 0; cancelling answers -2 and
        // keeps nothing.
        self.log_->messages.push_back(shared->message);
        self.saveMessages();
        self.answer(*shared, 0);
    }));
    page->addButton("取消",
        platform::bindWeak(weak_from_this(), [shared](NatterDelegate& self) { self.answer(*shared, -2); }));
}

// Offers only a way back, which answers -3.
void NatterDelegate::showUnreadable(const PendingShare& pending)
{
    auto page = pushPage("纳特");
    page->addHeading("无法读取分享内容");
    page->addButton("返回",
        platform::bindWeak(weak_from_this(), [pending](NatterDelegate& self) { self.answer(pending, -3); }));
}

// Shows the raw address and query, then returns to the root without answering the caller.
void NatterDelegate::showOther(const std::string& url, const std::string& query)
{
    auto page = pushPage("纳特");
    page->addHeading("收到的请求");
    page->addText(url);
    page->addText("参数：" + query);
    page->addButton("返回", platform::bindWeak(weak_from_this(), [](NatterDelegate& self) {
        self.navigation_->popToRootViewControllerAnimated(false);
    }));
}

// Builds Natter's own reply: command 2020, with every value as text, plus the account when the
// request had one. The default address is "<AppID>://platformId=natter". nextAnswer may then
// replace the record, the address or the whole item. left is what the log shows as left behind:
// the record's JSON view, or the content as Base64.
void NatterDelegate::answer(const PendingShare& pending, int result)
{
    nlohmann::json record = { { "command", "2020" }, { "returnFromApp", "1" }, { "result", std::to_string(result) },
        { "sdkver", sdkVersion } };
    if (pending.account)
        record["account"] = *pending.account;
    std::string address = pending.appID + "://platformId=natter";
    nlohmann::json left = viewOf(record);
    // With an override content, the raw bytes replace the item and no record is left; otherwise
    // the record, overridden or not, goes under the AppID. times counts answers: with times 3,
    // this answer and the next two use the override, and the third one clears it.
    if (auto& next = log_->nextAnswer) {
        if (next->record) {
            // The override is kept as a JSON view, so its Base64 objects are turned back into data
            // before it is written.
            record = plistOf(*next->record);
            left = *next->record;
        }
        if (next->url)
            address = *next->url;
        if (next->content) {
            leaveContent(*next->content, pending.transport);
            left = { { "contentBase64", base64(*next->content) } };
        } else {
            leaveRecord(pending.appID, record, pending.transport);
        }
        if (--next->times <= 0)
            next.reset();
    } else {
        leaveRecord(pending.appID, record, pending.transport);
    }
    // Logs against the index of the address that started this request, which need not be the last
    // entry.
    log_->opened[pending.openedIndex]["answer"] = { { "result", result }, { "url", address }, { "record", left } };
    // Pops before opening, so the stack is at the root whether or not the open succeeds.
    navigation_->popToRootViewControllerAnimated(false);
    openApplication(address);
}

// The same alert shows in each failing case: no shared application, an address NSURL cannot parse,
// or an open that is refused.
void NatterDelegate::openApplication(const std::string& address)
{
    const auto application = UIApplication::sharedApplication();
    const auto url = NSURL::URLWithString(address);
    if (!application || !url || !application->openURL(url))
        UIAlertView::create("纳特", "无法返回应用", {}, "确定", {})->show();
}

// Prefers the registered name for the AppID, then the identifier of the opening application, then
// the AppID itself.
std::string NatterDelegate::senderName(const std::string& appID, const std::optional<std::string>& source) const
{
    if (const auto registered = registeredApplications(); registered && registered->contains(appID))
        if (auto name = recordText((*registered)[appID], "appName"))
            return *name;
    return source.value_or(appID);
}

std::string NatterDelegate::messagesPath() const
{
    // Takes the first documents directory the search returns; the path is the same for every
    // launch.
    return NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true)[0] + "/" + messagesFile;
}

// Starts from an empty list, so a missing, unparsable or non-array file leaves no messages. parse
// is called without exceptions, so bad input gives a discarded value, which fails is_array.
void NatterDelegate::loadMessages()
{
    log_->messages = nlohmann::json::array();
    const auto bytes = NSData::dataWithContentsOfFile(messagesPath());
    if (!bytes)
        return;
    auto kept = nlohmann::json::parse(*bytes, nullptr, false);
    if (kept.is_array())
        log_->messages = std::move(kept);
}

// Rewrites the whole list after every send.
void NatterDelegate::saveMessages() const { NSData::writeToFile(log_->messages.dump(), messagesPath(), true); }

} // namespace natter

// Messages live in the sandbox, so an uninstalled Natter reports none, while the other lists stay
// as recorded.
nlohmann::json NatterLog::describe(bool installed) const
{
    return { { "installed", installed }, { "opened", opened }, { "registered", registered },
        { "messages", installed ? messages : nlohmann::json::array() }, { "requests", requests } };
}

// Validates into a local value and assigns only at the end, so any error leaves the earlier
// nextAnswer in place. "record" is taken as any JSON value. contentBase64 must decode, and times
// must be an integer from 1 to 1000, with 1 as the default. A new call replaces the previous
// override; it does not merge with it.
std::optional<std::string> NatterLog::setNextAnswer(const nlohmann::json& request)
{
    const auto next = request.find("nextAnswer");
    if (next == request.end() || !next->is_object())
        return "nextAnswer must be an object";
    NatterNextAnswer answer;
    if (next->contains("record"))
        answer.record = (*next)["record"];
    if (const auto content = next->find("contentBase64"); content != next->end()) {
        if (!content->is_string())
            return "contentBase64 must be a text";
        auto bytes = NSData::dataWithBase64EncodedString(content->get<std::string>());
        if (!bytes)
            return "contentBase64 is not Base64";
        answer.content = std::move(bytes);
    }
    if (const auto url = next->find("url"); url != next->end()) {
        if (!url->is_string())
            return "url must be a text";
        answer.url = url->get<std::string>();
    }
    if (const auto times = next->find("times"); times != next->end()) {
        if (!times->is_number_integer() || times->get<int64_t>() < 1 || times->get<int64_t>() > 1000)
            return "times must be a number from 1 to 1000";
        answer.times = static_cast<int>(times->get<int64_t>());
    }
    nextAnswer = std::move(answer);
    return std::nullopt;
}

// Each process the phone starts gets a new delegate over the same log, which is how the log
// outlives processes.
PhoneApplication natterApplication(std::shared_ptr<NatterLog> log, std::string bundlePath)
{
    PhoneApplication natter;
    natter.bundleIdentifier = NatterBundleIdentifier;
    natter.displayName = NatterDisplayName;
    natter.urlSchemes = { NatterURLScheme };
    natter.extraInfo = { { "CFBundleIconFiles", { "natter_app_icon.png", "natter_app_icon@2x.png" } } };
    natter.bundlePath = std::move(bundlePath);
    natter.makeDelegate = [log] { return std::make_shared<NatterDelegate>(log); };
    return natter;
}

// A null log is replaced by a new one, so the caller can keep the returned log for later reads.
Result<std::shared_ptr<NatterLog>> installNatter(SimulatedPhone& phone, std::shared_ptr<NatterLog> log,
    std::string bundlePath)
{
    if (!log)
        log = std::make_shared<NatterLog>();
    Result<void> done = phone.installApplication(natterApplication(log, std::move(bundlePath)));
    if (!done.hasValue())
        return done.error();
    return log;
}

} // namespace counterparts

namespace counterparts {

// The install, describe and configure callbacks all capture this one log, so its state carries
// across reinstalls, except for messages.
Counterpart natterCounterpart(std::shared_ptr<NatterLog> log, std::string bundlePath)
{
    if (!log)
        log = std::make_shared<NatterLog>();
    Counterpart record;
    record.name = "natter";
    record.bundleIdentifier = NatterBundleIdentifier;
    record.install = [log, bundlePath](SimulatedPhone& phone) -> Result<void> {
        // A new installation has a new sandbox: what the last one kept is gone.
        log->messages = nlohmann::json::array();
        auto installed = installNatter(phone, log, bundlePath);
        if (!installed.hasValue())
            return installed.error();
        return {};
    };
    record.describe = [log](bool installed) { return log->describe(installed); };
    // Passes the request to setNextAnswer and hands back its error text, or nullopt.
    record.configure = [log](const nlohmann::json& request) { return log->setNextAnswer(request); };
    return record;
}

} // namespace counterparts
