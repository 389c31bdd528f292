#include "counterparts/natter/NatterApplication.h"

#include <fstream>
#include <sstream>

#include "base/Artwork.h"
#include "counterparts/natter/NatterForms.h"
#include "counterparts/natter/NatterScreens.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/UIDevice.h"
#include "platform/net/NSURL.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplication.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace counterparts {

using namespace platform;
using namespace counterparts::natter;

namespace {

constexpr char messagesFile[] = "natter_messages.json";

// A message request waiting on the share screen, with what its answer needs.
struct PendingShare {
    std::string appID;
    std::size_t openedIndex = 0;
    Transport transport = Transport::General;
    std::optional<std::string> account;
    nlohmann::json message;
};

std::string launchTimeText(const nlohmann::json& entry, const char* key)
{
    const auto seconds = recordText(entry, key);
    if (!seconds)
        return "-";
    NSDateFormatter formatter;
    formatter.setDateFormat("yyyy-MM-dd HH:mm:ss");
    return formatter.stringFromDate(NSDate::dateWithTimeIntervalSince1970(std::strtod(seconds->c_str(), nullptr)));
}

int64_t nowMs() { return static_cast<int64_t>(NSDate::date().timeIntervalSince1970() * 1000); }

class NatterDelegate : public UIApplicationDelegate, public std::enable_shared_from_this<NatterDelegate> {
public:
    explicit NatterDelegate(std::shared_ptr<NatterLog> log)
        : log_(std::move(log))
    {
    }

    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>&, const nlohmann::json&) override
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

    bool applicationOpenURL(const std::shared_ptr<UIApplication>&, const std::shared_ptr<NSURL>& url,
        const std::optional<std::string>& sourceApplication, const nlohmann::json&) override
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
        if (appID.empty() || form.rfind("sendreq/", 0) != 0) {
            showOther(text, url->query().value_or(""));
            return true;
        }
        const auto read = takeRecord(appID, transport_);
        PendingShare pending { appID, index, transport_, std::nullopt, nlohmann::json::object() };
        log_->opened[index]["contentFormat"] = !read.decoded ? "none" : read.binary ? "binary" : "other";
        log_->opened[index]["appIDs"] = read.appIDs;
        if (read.record) {
            auto view = viewOf(*read.record);
            if (read.fileData)
                view["natter_file"] = { { "base64", base64(*read.fileData) } };
            log_->opened[index]["record"] = view;
            pending.account = recordText(*read.record, "account");
        }
        const auto command = read.record ? recordNumber(*read.record, "command") : std::nullopt;
        if (!command || (*command != 1010 && *command != 1020)) {
            showUnreadable(pending);
            return true;
        }
        showShare(std::move(pending), *read.record, read.fileData, sourceApplication);
        return true;
    }

    bool respondsToApplicationOpenURL() const override { return true; }
    std::shared_ptr<UIWindow> window() const override { return window_; }

private:
    void showHome(NatterPage& page)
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
                page.addText(recordText(entry, "appName").value_or(appID));
                page.addText("AppID：" + appID);
                if (const auto description = recordText(entry, "appDescriptionSDK"))
                    page.addText("简介：" + *description);
                page.addText("首次启动：" + launchTimeText(entry, "firstLaunchTime"));
                page.addText("最近启动：" + launchTimeText(entry, "laststLaunchTime"));
            }
        for (const auto& [scene, heading] : { std::pair { 0, "聊天" }, std::pair { 1, "动态圈" } }) {
            page.addHeading(heading);
            bool any = false;
            for (const auto& message : log_->messages) {
                if (message.value("scene", -1) != scene)
                    continue;
                any = true;
                page.addText(message.value("title", message.value("text", std::string())));
                if (message.contains("link"))
                    page.addText(message.value("link", std::string()));
                page.addText("来自 " + message.value("sender", std::string()));
            }
            if (!any)
                page.addText("（无）");
        }
    }

    void showShare(PendingShare pending, const nlohmann::json& record, const std::optional<std::string>& fileData,
        const std::optional<std::string>& source)
    {
        const auto scene = recordNumber(record, "scene").value_or(0);
        auto& message = pending.message;
        message["scene"] = scene == 1 ? 1 : 0;
        message["sender"] = senderName(pending.appID, source);
        message["atMs"] = nowMs();
        auto page = NatterPage::create(scene == 1 ? "分享到动态圈" : "发送给朋友");
        // The share ends through "发送" or "取消" only, so that the application always hears
        // how it ended.
        page->navigationItem()->setHidesBackButton(true);
        navigation_->pushViewController(page, false);
        page->clear();
        page->addHeading(scene == 1 ? "分享到动态圈" : "发送给朋友");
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
        auto shared = std::make_shared<PendingShare>(std::move(pending));
        page->addButton("发送", platform::bindWeak(weak_from_this(), [shared](NatterDelegate& self) {
            self.log_->messages.push_back(shared->message);
            self.saveMessages();
            self.answer(*shared, 0);
        }));
        page->addButton("取消",
            platform::bindWeak(weak_from_this(), [shared](NatterDelegate& self) { self.answer(*shared, -2); }));
    }

    void showUnreadable(const PendingShare& pending)
    {
        auto page = NatterPage::create("纳特");
        page->navigationItem()->setHidesBackButton(true);
        navigation_->pushViewController(page, false);
        page->clear();
        page->addHeading("无法读取分享内容");
        page->addButton("返回",
            platform::bindWeak(weak_from_this(), [pending](NatterDelegate& self) { self.answer(pending, -3); }));
    }

    void showOther(const std::string& url, const std::string& query)
    {
        auto page = NatterPage::create("纳特");
        navigation_->pushViewController(page, false);
        page->clear();
        page->addHeading("收到的请求");
        page->addText(url);
        page->addText("参数：" + query);
        page->addButton("返回", platform::bindWeak(weak_from_this(), [](NatterDelegate& self) {
            self.navigation_->popToRootViewControllerAnimated(false);
        }));
    }

    void answer(const PendingShare& pending, int result)
    {
        nlohmann::json record = { { "command", "2020" }, { "returnFromApp", "1" }, { "result", std::to_string(result) },
            { "sdkver", sdkVersion } };
        if (pending.account)
            record["account"] = *pending.account;
        std::string address = pending.appID + "://platformId=natter";
        nlohmann::json left = viewOf(record);
        if (auto& next = log_->nextAnswer) {
            if (next->record) {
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
        log_->opened[pending.openedIndex]["answer"] = { { "result", result }, { "url", address }, { "record", left } };
        navigation_->popToRootViewControllerAnimated(false);
        const auto application = UIApplication::sharedApplication();
        const auto url = NSURL::URLWithString(address);
        if (!application || !url || !application->openURL(url))
            UIAlertView::create("纳特", "无法返回应用", {}, "确定", {})->show();
    }

    std::string senderName(const std::string& appID, const std::optional<std::string>& source) const
    {
        if (const auto registered = registeredApplications(); registered && registered->contains(appID))
            if (auto name = recordText((*registered)[appID], "appName"))
                return *name;
        return source.value_or(appID);
    }

    std::string messagesPath() const
    {
        return NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true)[0] + "/" + messagesFile;
    }

    void loadMessages()
    {
        log_->messages = nlohmann::json::array();
        const auto bytes = NSData::dataWithContentsOfFile(messagesPath());
        if (!bytes)
            return;
        auto kept = nlohmann::json::parse(*bytes, nullptr, false);
        if (kept.is_array())
            log_->messages = std::move(kept);
    }

    void saveMessages() const { NSData::writeToFile(log_->messages.dump(), messagesPath(), true); }

    std::shared_ptr<NatterLog> log_;
    Transport transport_ = Transport::General;
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UINavigationController> navigation_;
    std::shared_ptr<NatterPage> home_;
};

} // namespace

nlohmann::json NatterLog::describe(bool installed) const
{
    return { { "installed", installed }, { "opened", opened }, { "registered", registered },
        { "messages", installed ? messages : nlohmann::json::array() } };
}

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

PhoneApplication natterApplication(std::shared_ptr<NatterLog> log, std::string bundlePath)
{
    PhoneApplication natter;
    natter.bundleIdentifier = NatterBundleIdentifier;
    natter.displayName = NatterDisplayName;
    natter.urlSchemes = { NatterURLScheme };
    natter.extraInfo = { { "CFBundleIconFiles", { "natter_app_icon.png", "natter_app_icon@2x.png" } } };
    natter.bundlePath = bundlePath.empty() ? base::artworkDirectory().string() : std::move(bundlePath);
    natter.makeDelegate = [log] { return std::make_shared<NatterDelegate>(log); };
    return natter;
}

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
    record.configure = [log](const nlohmann::json& request) { return log->setNextAnswer(request); };
    return record;
}

} // namespace counterparts
