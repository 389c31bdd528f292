#include "sim/NatterDemoApplication.h"

#include "sim/NatterDemoRows.h"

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
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIWindow.h"

#include "base/Hex.h"

namespace sim {

namespace {

using namespace platform;
using counterparts::natter::NatterPage;

struct ResultEntry {
    std::string title;
    std::vector<std::string> lines;
};

std::string text(const std::optional<std::string>& value) { return value ? *value : "(nil)"; }

void describeMessage(const std::shared_ptr<NTMediaMessage>& message, std::vector<std::string>& lines)
{
    if (!message)
        return;
    lines.push_back("title " + text(message->title()));
    lines.push_back("description " + text(message->description()));
    if (message->messageExt())
        lines.push_back("messageExt " + *message->messageExt());
    if (message->messageAction())
        lines.push_back("messageAction " + *message->messageAction());
    if (const auto app = std::dynamic_pointer_cast<NTAppExtendObject>(message->mediaObject())) {
        lines.push_back("url " + text(app->url()));
        lines.push_back("extInfo " + text(app->extInfo()));
        if (app->fileData())
            lines.push_back("fileData " + std::to_string(app->fileData()->size()) + " 字节 "
                + base::hexEncode(*app->fileData(), base::HexCase::Lower));
    }
}

// A request from Natter: its class and fields.
ResultEntry describeReq(const std::shared_ptr<BaseReq>& req)
{
    ResultEntry entry;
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
ResultEntry describeResp(const std::shared_ptr<BaseResp>& resp)
{
    ResultEntry entry { "BaseResp", {} };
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

// A list of rows, each tapped to make its call, its answer shown under it: the application's
// list, and the lists its rows push.
class NatterDemoList : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    // The library's answers go to `delegate` (held weakly), results to `showResult`, lists a row
    // opens to `showRows`.
    static std::shared_ptr<NatterDemoList> create(std::string title, std::vector<NatterDemoRow> rows,
        std::weak_ptr<NTApiDelegate> delegate,
        std::function<void(const std::string&, const std::vector<std::string>&)> showResult,
        std::function<void(const std::string&, const std::vector<NatterDemoRow>&)> showRows)
    {
        std::shared_ptr<NatterDemoList> list(new NatterDemoList());
        list->initWithNibName({}, nullptr);
        list->setTitle(std::move(title));
        list->rows_ = std::move(rows);
        list->answers_.assign(list->rows_.size(), std::string());
        list->delegate_ = std::move(delegate);
        list->showResult_ = std::move(showResult);
        list->showRows_ = std::move(showRows);
        return list;
    }

    void viewDidLoad() override
    {
        table_ = UITableView::create(view()->bounds());
        // The view takes its size from the navigation controller only after this.
        table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        table_->setRowHeight(50);
        const auto self = std::static_pointer_cast<NatterDemoList>(shared_from_this());
        table_->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
        table_->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
        view()->addSubview(table_);
    }

    long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override
    {
        return static_cast<long>(rows_.size());
    }

    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
        const NSIndexPath& indexPath) override
    {
        static const std::string identifier = "row";
        auto cell = tableView->dequeueReusableCellWithIdentifier(identifier);
        if (!cell)
            cell = UITableViewCell::create(UITableViewCellStyleSubtitle, identifier);
        const auto row = static_cast<std::size_t>(indexPath.row());
        cell->textLabel()->setText(rows_[row].title);
        cell->detailTextLabel()->setText(row < answers_.size() ? answers_[row] : std::string());
        return cell;
    }

    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
        const NSIndexPath& indexPath) override
    {
        const auto row = static_cast<std::size_t>(indexPath.row());
        if (row >= rows_.size())
            return;
        // The call may open another application or present the web login: keep this screen.
        const auto self = shared_from_this();
        const auto answer = rows_[row].call({ delegate_.lock(), navigationController(), showResult_, showRows_ });
        if (row < answers_.size())
            answers_[row] = answer;
        tableView->reloadData();
    }

private:
    NatterDemoList() = default;

    std::vector<NatterDemoRow> rows_;
    std::weak_ptr<NTApiDelegate> delegate_;
    std::function<void(const std::string&, const std::vector<std::string>&)> showResult_;
    std::function<void(const std::string&, const std::vector<NatterDemoRow>&)> showRows_;
    std::shared_ptr<UITableView> table_;
    std::vector<std::string> answers_;
};

class NatterDemoDelegate : public UIApplicationDelegate,
                           public NTApiDelegate,
                           public std::enable_shared_from_this<NatterDemoDelegate> {
public:
    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>&, const nlohmann::json&) override
    {
        NTApi::registerAppWithDescription(std::string(NatterDemoAppID), std::string(NatterDemoDescription));
        window_ = UIWindow::create(UIScreen::mainScreen().bounds());
        list_ = NatterDemoList::create(NatterDemoDisplayName, natterDemoRows(), weak_from_this(), showResultCall(),
            showRowsCall());
        navigation_ = UINavigationController::create(list_);
        navigation_->navigationBar()->setBarTintColor(UIColor::rgb255(52, 120, 200));
        navigation_->navigationBar()->setTintColor(UIColor::whiteColor());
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
        return NTApi::handleOpenURL(url, shared_from_this());
    }
    bool respondsToApplicationOpenURL() const override { return true; }
    std::shared_ptr<UIWindow> window() const override { return window_; }

    void onReq(const std::shared_ptr<BaseReq>& req) override
    {
        if (!req)
            return;
        results_.push_back(describeReq(req));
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
                self.navigation_->popToRootViewControllerAnimated(false);
                self.navigation_->pushViewController(NatterDemoList::create(title, rows, self.weak_from_this(),
                                                         self.showResultCall(), self.showRowsCall()),
                    false);
            });
    }

    std::shared_ptr<NatterPage> pushPage(const std::string& title)
    {
        navigation_->popToRootViewControllerAnimated(false);
        auto page = NatterPage::create(title);
        navigation_->pushViewController(page, false);
        page->clear();
        return page;
    }

    // "结果": what the library handed over, newest first.
    void showResults()
    {
        auto page = pushPage("结果");
        if (results_.empty())
            page->addText("（无）");
        for (auto entry = results_.rbegin(); entry != results_.rend(); ++entry) {
            page->addHeading(entry->title);
            for (const auto& line : entry->lines)
                page->addText(line);
        }
    }

    void showGetMessage(const std::shared_ptr<GetMessageFromNTReq>& req)
    {
        auto page = pushPage("纳特请求内容");
        page->addHeading("纳特请求内容");
        page->addText("lang " + text(req->lang()) + "，country " + text(req->country()));
        page->addButton("回复文字", platform::bindWeak(weak_from_this(), [](NatterDemoDelegate& self) {
            auto resp = GetMessageFromNTResp::create();
            resp->setBText(true);
            resp->setText(std::string("纳特接口回复的文字"));
            self.answer(resp);
        }));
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
        page->addButton("完成", platform::bindWeak(weak_from_this(), [](NatterDemoDelegate& self) {
            self.answer(ShowMessageFromNTResp::create());
        }));
    }

    void answer(const std::shared_ptr<BaseResp>& resp)
    {
        const bool sent = NTApi::sendResp(resp);
        results_.push_back({ "sendResp:", { sent ? "YES" : "NO" } });
        navigation_->popToRootViewControllerAnimated(false);
    }

    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UINavigationController> navigation_;
    std::shared_ptr<NatterDemoList> list_;
    std::vector<ResultEntry> results_;
};

} // namespace

platform::PhoneApplication natterDemoApplication()
{
    PhoneApplication app;
    app.bundleIdentifier = NatterDemoBundleIdentifier;
    app.displayName = NatterDemoDisplayName;
    app.urlSchemes = { NatterDemoAppID };
    app.makeDelegate = [] { return std::make_shared<NatterDemoDelegate>(); };
    return app;
}

} // namespace sim
