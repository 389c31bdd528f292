/*
 * Defines the 纳特接口 application. Its delegate registers with the Natter library at launch and
 * builds a navigation stack over a list of the demo rows. It also serves as the library's
 * delegate, both for URLs opened into the application and for requests or responses handed back.
 * Every request or response becomes a `DemoEntry` (class name plus field lines) appended to
 * `results_`, which the "结果" screen shows. Requests for content, or for showing content, push a
 * page whose buttons send the matching response through `answer`; `answer` records the send result
 * and pops back to the list.
 */
#include "sim/NatterDemoApplication.h"

#include "sim/NatterDemoRows.h"

#include "sim/DemoList.h"

#include "counterparts/natter/NatterScreens.h"
#include "natter/NTApi.h"
#include "natter/NTApiDelegate.h"
#include "natter/media/NTAppExtendObject.h"
#include "natter/media/NTMediaMessage.h"
#include "natter/media/NTWebpageObject.h"
#include "natter/requests/AddCardToNTCardPackageResp.h"
#include "natter/requests/GetMessageFromNTReq.h"
#include "natter/requests/GetMessageFromNTResp.h"
#include "natter/requests/LaunchFromNTReq.h"
#include "natter/requests/NTCardItem.h"
#include "natter/requests/PayResp.h"
#include "natter/requests/SendAuthResp.h"
#include "natter/requests/SendMessageToNTResp.h"
#include "natter/requests/ShowMessageFromNTReq.h"
#include "natter/requests/ShowMessageFromNTResp.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

#include "base/Hex.h"

namespace sim {

namespace {

using namespace platform;
using counterparts::natter::NatterPage;

// Absent optional fields show as "(nil)", so a missing value never produces a line with nothing
// after its label.
std::string text(const std::optional<std::string>& value) { return value ? *value : "(nil)"; }

void describeMessage(const std::shared_ptr<NTMediaMessage>& message, std::vector<std::string>& lines)
{
    if (!message)
        return;
    lines.push_back("title " + text(message->title()));
    lines.push_back("description " + text(message->description()));
    // The extension and action only get lines when set, unlike title and description, which always
    // get one.
    if (message->messageExt())
        lines.push_back("messageExt " + *message->messageExt());
    if (message->messageAction())
        lines.push_back("messageAction " + *message->messageAction());
    // Only app-extend media add url, extInfo and file data lines; other media objects add nothing
    // here.
    if (const auto app = std::dynamic_pointer_cast<NTAppExtendObject>(message->mediaObject())) {
        lines.push_back("url " + text(app->url()));
        lines.push_back("extInfo " + text(app->extInfo()));
        // File bytes are printed as a count plus lowercase hex. For example, the 16 demo bytes
        // 0xF0..0xFF give "fileData 16 字节 f0f1…ff".
        if (app->fileData())
            lines.push_back("fileData " + std::to_string(app->fileData()->size()) + " 字节 "
                + base::hexEncode(*app->fileData(), base::HexCase::Lower));
    }
}

// A request from Natter: its class and fields.
DemoEntry describeReq(const std::shared_ptr<BaseReq>& req)
{
    // Each known request type sets the title and its own fields. Unknown types are reported as
    // "BaseReq" with no fields. The openID line is appended last in every case.
    DemoEntry entry;
    if (const auto get = std::dynamic_pointer_cast<GetMessageFromNTReq>(req)) {
        entry = { "GetMessageFromNTReq", { "lang " + text(get->lang()), "country " + text(get->country()) } };
    } else if (const auto show = std::dynamic_pointer_cast<ShowMessageFromNTReq>(req)) {
        entry = { "ShowMessageFromNTReq", { "lang " + text(show->lang()), "country " + text(show->country()) } };
        describeMessage(show->message(), entry.lines);
    } else if (const auto launch = std::dynamic_pointer_cast<LaunchFromNTReq>(req)) {
        entry = { "LaunchFromNTReq", { "lang " + text(launch->lang()), "country " + text(launch->country()) } };
        describeMessage(launch->message(), entry.lines);
    } else {
        entry = { "BaseReq", {} };
    }
    entry.lines.push_back("openID " + text(req->openID()));
    return entry;
}

// A response from Natter: its class, errCode and fields.
DemoEntry describeResp(const std::shared_ptr<BaseResp>& resp)
{
    // Type-specific fields are gathered separately so that errCode and errStr always come first,
    // whatever the type. Unknown types keep the "BaseResp" title and get only those two lines.
    DemoEntry entry { "BaseResp", {} };
    std::vector<std::string> fields;
    if (const auto auth = std::dynamic_pointer_cast<SendAuthResp>(resp)) {
        entry.title = "SendAuthResp";
        fields = { "code " + text(auth->code()), "state " + text(auth->state()), "lang " + text(auth->lang()),
            "country " + text(auth->country()) };
    } else if (const auto pay = std::dynamic_pointer_cast<PayResp>(resp)) {
        entry.title = "PayResp";
        fields = { "returnKey " + text(pay->returnKey()) };
    } else if (const auto cards = std::dynamic_pointer_cast<AddCardToNTCardPackageResp>(resp)) {
        entry.title = "AddCardToNTCardPackageResp";
        fields.push_back("cards " + std::to_string(cards->cardAry().size()));
        // The first cards only: an answer may carry thousands.
        const auto shown = std::min<std::size_t>(cards->cardAry().size(), 10);
        for (std::size_t i = 0; i < shown; ++i) {
            const auto& card = cards->cardAry()[i];
            fields.push_back("card " + text(card->cardId()) + " ext " + text(card->extMsg()) + " state "
                + std::to_string(card->cardState()));
        }
    } else if (const auto message = std::dynamic_pointer_cast<SendMessageToNTResp>(resp)) {
        entry.title = "SendMessageToNTResp";
        fields = { "lang " + text(message->lang()), "country " + text(message->country()) };
    }
    entry.lines.push_back("errCode " + std::to_string(resp->errCode()));
    entry.lines.push_back("errStr " + text(resp->errStr()));
    entry.lines.insert(entry.lines.end(), fields.begin(), fields.end());
    return entry;
}

// A list of the rows, each tapped to make its call with the application's delegate for the
// library's answers (held weakly), results to `showResult` and lists a row opens to `showRows`.
std::shared_ptr<DemoList> natterDemoList(const std::string& title, std::vector<NatterDemoRow> rows,
    std::weak_ptr<NTApiDelegate> delegate,
    std::function<void(const std::string&, const std::vector<std::string>&)> showResult,
    std::function<void(const std::string&, const std::vector<NatterDemoRow>&)> showRows)
{
    // DemoList receives only the titles; the row calls themselves move into the tap handler.
    std::vector<std::string> titles;
    for (const auto& row : rows)
        titles.push_back(row.title);
    return DemoList::create(title, std::move(titles),
        [rows = std::move(rows), delegate = std::move(delegate), showResult = std::move(showResult),
            showRows = std::move(showRows)](DemoList& list, std::size_t row) {
            // The row is picked by the tapped index. The delegate is locked once per tap, so a
            // row's call receives null once the delegate is gone. The row's returned text becomes
            // its answer line.
            list.setAnswer(row, rows[row].call({ delegate.lock(), list.navigationController(), showResult, showRows }));
        });
}

// Combines the application delegate and the Natter delegate in one object. It must be owned by a
// shared_ptr, as `makeDelegate` does, because `weak_from_this` and `shared_from_this` are used
// throughout.
class NatterDemoDelegate : public UIApplicationDelegate,
                           public NTApiDelegate,
                           public std::enable_shared_from_this<NatterDemoDelegate> {
public:
    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>&, const nlohmann::json&) override
    {
        // Registers under the AppID that natterDemoApplication also sets as the only URL scheme.
        NTApi::registerAppWithDescription(std::string(NatterDemoAppID), std::string(NatterDemoDescription));
        window_ = UIWindow::create(UIScreen::mainScreen().bounds());
        list_ = natterDemoList(NatterDemoDisplayName, natterDemoRows(), weak_from_this(), showResultCall(),
            showRowsCall());
        navigation_ = UINavigationController::create(list_);
        navigation_->navigationBar()->setBarTintColor(UIColor::rgb255(52, 120, 200));
        navigation_->navigationBar()->setTintColor(UIColor::whiteColor());
        // The "结果" button binds the delegate weakly through `bindWeak` rather than capturing it
        // strongly.
        list_->navigationItem()->setRightBarButtonItem(
            UIBarButtonItem::createWithTitle("结果", UIBarButtonItemStylePlain,
                platform::bindWeak(weak_from_this(),
                    [](NatterDemoDelegate& self, const std::shared_ptr<UIBarButtonItem>&) { self.showResults(); })));
        window_->setRootViewController(navigation_);
        window_->makeKeyAndVisible();
        return true;
    }

    bool applicationOpenURL(const std::shared_ptr<UIApplication>&, const std::shared_ptr<NSURL>& url,
        const std::optional<std::string>&, const nlohmann::json&) override
    {
        // Passes itself as the delegate that the library hands the opened URL's request or
        // response to.
        return NTApi::handleOpenURL(url, shared_from_this());
    }
    bool respondsToApplicationOpenURL() const override { return true; }
    std::shared_ptr<UIWindow> window() const override { return window_; }

    void onReq(const std::shared_ptr<BaseReq>& req) override
    {
        if (!req)
            return;
        // The request is recorded before any page opens, so it appears on "结果" even if its page is
        // then cancelled.
        results_.push_back(describeReq(req));
        // Content requests and show requests each get their own answering page; every other
        // request goes straight to the results screen.
        if (const auto get = std::dynamic_pointer_cast<GetMessageFromNTReq>(req))
            showGetMessage(get);
        else if (const auto show = std::dynamic_pointer_cast<ShowMessageFromNTReq>(req))
            showMessage(show);
        else
            showResults();
    }

    void onResp(const std::shared_ptr<BaseResp>& resp) override
    {
        if (!resp)
            return;
        results_.push_back(describeResp(resp));
        showResults();
    }

private:
    // Each call records the titled lines as a new result and reopens "结果". Rows reach this through
    // the calls' `showResult`.
    std::function<void(const std::string&, const std::vector<std::string>&)> showResultCall()
    {
        return platform::bindWeak(weak_from_this(),
            [](NatterDemoDelegate& self, const std::string& title, const std::vector<std::string>& lines) {
                self.results_.push_back({ title, lines });
                self.showResults();
            });
    }

    // A row's list goes over the application's list, as every other page does.
    std::function<void(const std::string&, const std::vector<NatterDemoRow>&)> showRowsCall()
    {
        return platform::bindWeak(weak_from_this(),
            [](NatterDemoDelegate& self, const std::string& title, const std::vector<NatterDemoRow>& rows) {
                // Pops to the application's list first, so a nested row list always sits directly
                // on the root list rather than on a previous nested one.
                self.navigation_->popToRootViewControllerAnimated(false);
                self.navigation_->pushViewController(natterDemoList(title, rows, self.weak_from_this(),
                                                         self.showResultCall(), self.showRowsCall()),
                    false);
            });
    }

    std::shared_ptr<NatterPage> pushPage(const std::string& title) { return pushDemoPage(*navigation_, title); }

    // "结果": what the library handed over, newest first.
    void showResults() { showDemoResults(*navigation_, results_); }

    void showGetMessage(const std::shared_ptr<GetMessageFromNTReq>& req)
    {
        auto page = pushPage("纳特请求内容");
        page->addHeading("纳特请求内容");
        page->addText("lang " + text(req->lang()) + "，country " + text(req->country()));
        // Replies with a text response; `answer` then pops back to the list.
        page->addButton("回复文字", platform::bindWeak(weak_from_this(), [](NatterDemoDelegate& self) {
            auto resp = GetMessageFromNTResp::create();
            resp->setBText(true);
            resp->setText(std::string("纳特接口回复的文字"));
            self.answer(resp);
        }));
        // Replies with a message carrying a web page object instead of text.
        page->addButton("回复网页", platform::bindWeak(weak_from_this(), [](NatterDemoDelegate& self) {
            auto object = NTWebpageObject::object();
            object->setWebpageUrl(std::string("http://natterdemo.fieldlark.test/page/1"));
            auto message = NTMediaMessage::message();
            message->setTitle(std::string("纳特接口的网页"));
            message->setDescription(std::string("回复给纳特的网页"));
            message->setMediaObject(object);
            auto resp = GetMessageFromNTResp::create();
            resp->setMessage(message);
            self.answer(resp);
        }));
        // Cancelling only pops back: nothing is sent to Natter and no result entry is added.
        page->addButton("取消", platform::bindWeak(weak_from_this(), [](NatterDemoDelegate& self) {
            self.navigation_->popToRootViewControllerAnimated(false);
        }));
    }

    void showMessage(const std::shared_ptr<ShowMessageFromNTReq>& req)
    {
        auto page = pushPage("纳特消息");
        page->addHeading("纳特消息");
        std::vector<std::string> lines;
        describeMessage(req->message(), lines);
        for (const auto& line : lines)
            page->addText(line);
        // Acknowledges the shown message with a freshly created response that has no fields set.
        page->addButton("完成", platform::bindWeak(weak_from_this(), [](NatterDemoDelegate& self) {
            self.answer(ShowMessageFromNTResp::create());
        }));
    }

    void answer(const std::shared_ptr<BaseResp>& resp)
    {
        // The send's boolean is recorded as its own result entry, separate from the request it
        // answers. The page is popped whether or not the send succeeded.
        const bool sent = NTApi::sendResp(resp);
        results_.push_back({ "sendResp:", { sent ? "YES" : "NO" } });
        navigation_->popToRootViewControllerAnimated(false);
    }

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UINavigationController> navigation_;
    std::shared_ptr<DemoList> list_;
    std::vector<DemoEntry> results_;
};

} // namespace

platform::PhoneApplication natterDemoApplication()
{
    PhoneApplication app;
    // The only URL scheme is the AppID, the same ID registered at launch.
    app.bundleIdentifier = NatterDemoBundleIdentifier;
    app.displayName = NatterDemoDisplayName;
    app.urlSchemes = { NatterDemoAppID };
    // Each launch gets a fresh delegate owned by a shared_ptr, which the delegate's
    // `weak_from_this` and `shared_from_this` require.
    app.makeDelegate = [] { return std::make_shared<NatterDemoDelegate>(); };
    return app;
}

} // namespace sim
