#include "sim/KWDemoApplication.h"

#include "sim/KWDemoRows.h"

#include "sim/DemoList.h"

#include "base/Artwork.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"
#include "platform/net/NSURL.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UIWindow.h"
#include "src/KWApi/KWApiInterface.h"
#include "src/KWApi/KWApiInterfaceDelegate.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

namespace sim {

namespace {

using namespace platform;

constexpr int kStatusLines = 6;

std::string orNil(const std::optional<std::string>& value) { return value ? *value : "(nil)"; }

std::string describeAnswer(const APIResponse& response)
{
    return "retCode " + std::to_string(response.retCode) + "，detailRetCode " + std::to_string(response.detailRetCode)
        + "，errorMsg " + orNil(response.errorMsg);
}

class KWDemoDelegate : public UIApplicationDelegate,
                       public ZodoruzSessionDelegate,
                       public KWApiInterfaceDelegate,
                       public std::enable_shared_from_this<KWDemoDelegate> {
public:
    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>&, const nlohmann::json&) override
    {
        oauth_ = ZodoruzOAuth::initWithAppId(std::string(KWDemoAppId),
            std::static_pointer_cast<ZodoruzSessionDelegate>(shared_from_this()));
        // After the facade's own observer, which ends a wait for KW when the application comes back.
        NSNotificationCenter::defaultCenter()->addObserver(weak_from_this(),
            platform::bindWeak(weak_from_this(), [](KWDemoDelegate& self, const NSNotification&) { self.refresh(); }),
            std::string(UIApplicationDidBecomeActiveNotification));
        window_ = UIWindow::create(UIScreen::mainScreen().bounds());
        std::vector<std::string> titles;
        for (const auto& row : kwDemoRows())
            titles.push_back(row.title);
        list_ = DemoList::create(KWDemoDisplayName, std::move(titles),
            platform::bindWeak(weak_from_this(), [](KWDemoDelegate& self, DemoList& list, std::size_t row) {
                list.setAnswer(row, kwDemoRows()[row].call(self.demoCalls()));
                self.refresh();
            }));
        list_->setStatusLineCount(kStatusLines);
        refresh();
        navigation_ = UINavigationController::create(list_);
        navigation_->navigationBar()->setBarTintColor(UIColor::rgb255(18, 150, 219));
        navigation_->navigationBar()->setTintColor(UIColor::whiteColor());
        navigation_->navigationBar()->setTranslucent(false);
        list_->navigationItem()->setRightBarButtonItem(
            UIBarButtonItem::createWithTitle("结果", UIBarButtonItemStylePlain,
                platform::bindWeak(weak_from_this(),
                    [](KWDemoDelegate& self, const std::shared_ptr<UIBarButtonItem>&) { self.showResults(); })));
        window_->setRootViewController(navigation_);
        window_->makeKeyAndVisible();
        return true;
    }

    // The share side first (KW's answers to a share), then the login side.
    bool applicationOpenURL(const std::shared_ptr<UIApplication>&, const std::shared_ptr<NSURL>& url,
        const std::optional<std::string>&, const nlohmann::json&) override
    {
        const auto self = shared_from_this();
        bool handled = KWApiInterface::handleOpenURL(url, std::static_pointer_cast<KWApiInterfaceDelegate>(self));
        if (!handled)
            handled = ZodoruzOAuth::HandleOpenURL(url);
        refresh();
        return handled;
    }
    bool respondsToApplicationOpenURL() const override { return true; }
    std::shared_ptr<UIWindow> window() const override { return window_; }

    // --- ZodoruzSessionDelegate ---
    bool respondsToSelector(std::string_view selector) const override
    {
        return selector == "zodoruzDidLogout" || selector == "zodoruzNeedPerformIncrAuth:withPermissions:"
            || selector == "zodoruzNeedPerformReAuth:" || selector == "zodoruzDidUpdate:"
            || selector == "zodoruzFailedUpdate:" || selector == "responseDidReceived:forMessage:"
            || selector == "onZodoruzReq:" || ZodoruzSessionDelegate::responseOperation(selector) != nullptr;
    }
    void zodoruzDidLogin() override
    {
        note("zodoruzDidLogin", { "openId " + orNil(oauth_ ? oauth_->openId() : std::nullopt) });
    }
    void zodoruzDidNotLogin(bool cancelled) override
    {
        note(std::string("zodoruzDidNotLogin: ") + (cancelled ? "YES" : "NO"), {});
    }
    void zodoruzDidNotNetWork() override { note("zodoruzDidNotNetWork", {}); }
    void zodoruzDidLogout() override { note("zodoruzDidLogout", {}); }
    bool zodoruzNeedPerformIncrAuth(ZodoruzOAuth&, const std::vector<std::string>& permissions) override
    {
        std::string joined;
        for (const auto& permission : permissions)
            joined += (joined.empty() ? "" : ",") + permission;
        note("zodoruzNeedPerformIncrAuth:withPermissions:", { "permissions " + joined });
        return true;
    }
    bool zodoruzNeedPerformReAuth(ZodoruzOAuth&) override
    {
        note("zodoruzNeedPerformReAuth:", {});
        return true;
    }
    void zodoruzDidUpdate(ZodoruzOAuth&) override { note("zodoruzDidUpdate:", {}); }
    void zodoruzFailedUpdate(int reason) override { note("zodoruzFailedUpdate: " + std::to_string(reason), {}); }
    bool performResponse(std::string_view selector, const std::shared_ptr<APIResponse>& response) override
    {
        if (!response || !ZodoruzSessionDelegate::responseOperation(selector))
            return false;
        answer(std::string(selector), *response);
        return true;
    }
    void responseDidReceived(const std::shared_ptr<APIResponse>& response, const std::string& message) override
    {
        if (response)
            answer("responseDidReceived:forMessage: " + message, *response);
    }
    // The channel's requests are declined: this application answers none.
    bool onZodoruzReq(const std::shared_ptr<ZodoruzApiReq>&) override
    {
        note("onZodoruzReq:", { "NO" });
        return false;
    }

private:
    std::function<void(const std::string&, const std::vector<std::string>&)> showResultCall()
    {
        return platform::bindWeak(weak_from_this(),
            [](KWDemoDelegate& self, const std::string& title, const std::vector<std::string>& lines) {
                self.entries_.push_back({ title, lines });
                self.showResults();
            });
    }

    KWDemoCalls demoCalls()
    {
        return { oauth_, std::static_pointer_cast<ZodoruzSessionDelegate>(shared_from_this()), navigation_,
            showResultCall() };
    }

    std::vector<std::string> demoStatus()
    {
        std::string expiry = "(nil)";
        if (oauth_ && oauth_->expirationDate())
            expiry = oauth_->expirationDate()->description();
        return {
            "openId: " + orNil(oauth_ ? oauth_->openId() : std::nullopt),
            "expirationDate: " + expiry,
            "authorizeState: " + std::to_string(ZodoruzOAuth::authorizeState()),
            "callback: " + lastCallback_,
            "answer: " + lastAnswer_,
            "userNick: " + orNil(oauth_ ? oauth_->userNick() : std::nullopt),
        };
    }

    void note(const std::string& callback, std::vector<std::string> lines)
    {
        lastCallback_ = callback;
        entries_.push_back({ callback, std::move(lines) });
        refresh();
    }

    void answer(const std::string& callback, const APIResponse& response)
    {
        lastAnswer_ = describeAnswer(response);
        std::vector<std::string> lines = { lastAnswer_ };
        if (!response.jsonResponse.is_null())
            lines.push_back(response.jsonResponse.dump());
        note(callback, std::move(lines));
    }

    void refresh()
    {
        if (list_)
            list_->showStatus(demoStatus());
    }

    // "结果": every callback, newest first.
    void showResults() { showDemoResults(*navigation_, entries_); }

    std::shared_ptr<ZodoruzOAuth> oauth_;
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UINavigationController> navigation_;
    std::shared_ptr<DemoList> list_;
    std::vector<DemoEntry> entries_;
    std::string lastCallback_ = "(无)";
    std::string lastAnswer_ = "(无)";
};

} // namespace

platform::PhoneApplication kwDemoApplication()
{
    PhoneApplication app;
    app.bundleIdentifier = KWDemoBundleIdentifier;
    app.displayName = KWDemoDisplayName;
    app.urlSchemes = { KWDemoScheme, KWDemoShareScheme };
    app.extraInfo["CFBundleURLTypes"] = nlohmann::json::array({
        { { "CFBundleURLName", KWDemoBundleIdentifier },
            { "CFBundleURLSchemes", { KWDemoScheme, KWDemoShareScheme } } },
        { { "CFBundleURLName", "zodoruzApiIdentifier" }, { "CFBundleURLSchemes", { KWDemoChannelScheme } } },
    });
    // It carries the KW library, whose resource bundle (the dialogs' "local.html", the editor's
    // pictures) lies in the artwork folder, as the promoter application's does.
    app.bundlePath = base::artworkDirectory();
    app.makeDelegate = [] { return std::make_shared<KWDemoDelegate>(); };
    return app;
}

} // namespace sim
