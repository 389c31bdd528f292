#include "natter/WapAuthHandler.h"

#include <random>

#include "natter/NTApi.h"
#include "natter/NTApiDelegate.h"
#include "natter/NTEndpoints.h"
#include "natter/requests/SendAuthReq.h"
#include "natter/requests/SendAuthResp.h"
#include "natter/transport/NTApiNSStringURLArgumentsAdditions.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSStringSearch.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

// The login's id, as the platform's random() draws it: 0 to 2^31 - 1.
uint64_t drawLoginId()
{
    static thread_local std::mt19937 engine { std::random_device {}() };
    return std::uniform_int_distribution<uint64_t>(0, 2147483647)(engine);
}

std::string escapedArgument(const std::optional<std::string>& value)
{
    if (!value)
        return {};
    return NTApiNSStringURLArgumentsAdditions::ntApi_stringByEscapingForURLArgument(*value).value_or("");
}

} // namespace

std::shared_ptr<WapAuthHandler> WapAuthHandler::shareWapAuthHandlerInstance()
{
    return platform::ApplicationContext::current()->shared<WapAuthHandler>(
        [] { return std::shared_ptr<WapAuthHandler>(new WapAuthHandler()); });
}

bool WapAuthHandler::beginWapAuth(const std::shared_ptr<SendAuthReq>& req,
    const std::shared_ptr<platform::UIViewController>& currentVC, const std::optional<std::string>& appId,
    const std::shared_ptr<NTApiDelegate>& delegate)
{
    // The running login's screen closes at once, so that the new one can be presented from the
    // same screen: a presentation is refused while another is still going away.
    endLogin(Animated::No);
    delegate_ = delegate;
    running_ = true;
    timeStamp_ = drawLoginId();
    sendAuthReq_ = req;
    appId_ = appId;
    const uint64_t login = ++generation_;

    const auto screen = getWebViewController();
    if (currentVC)
        currentVC->presentViewController(platform::UINavigationController::create(screen), true, nullptr);
    // The first page loads a moment after the screen starts to come in. The delayed load holds the
    // handler weakly and acts only for the login that scheduled it, while it runs: a login ended
    // or replaced in that moment must not load a page into a screen nobody shows.
    platform::dispatch_after(0.1, platform::dispatch_get_main_queue(),
        platform::bindWeak(weak_from_this(), [login](WapAuthHandler& self) {
            if (!self.running_ || self.generation_ != login || !self.webViewController_)
                return;
            self.webViewController_->refresh(self.getMobileCheckUrl());
        }));
    return true;
}

bool WapAuthHandler::handleWapOAuthOpenUrl(const std::shared_ptr<platform::NSURL>& url)
{
    if (!running_ || !url || !appId_)
        return false;
    const std::string prefix = *appId_ + "://wapoauth?";
    const std::string text = url->absoluteString();
    if (!platform::NSString::hasPrefix(text, prefix))
        return false;
    const std::string rest = text.substr(prefix.size());
    if (rest.empty())
        return false;
    if (webViewController_)
        webViewController_->refresh(smsAuthorizeUrl(rest));
    return true;
}

bool WapAuthHandler::endWapAuth() { return endLogin(Animated::Yes); }

bool WapAuthHandler::endLogin(Animated animated)
{
    if (!running_)
        return false;
    running_ = false;
    if (auto screen = std::move(webViewController_))
        screen->dismissViewControllerAnimated(animated == Animated::Yes, nullptr);
    return true;
}

void WapAuthHandler::cancelWapOAuth()
{
    // The delegate may start another login or drop the last owner of the screen's button: keep
    // this handler for the end that follows.
    const auto self = shared_from_this();
    if (const auto delegate = delegate_.lock()) {
        auto resp = SendAuthResp::create();
        resp->setErrCode(-2);
        delegate->onResp(resp);
    }
    endWapAuth();
}

std::string WapAuthHandler::getMobileCheckUrl() const
{
    return std::string(NTEndpoints::mobileCheckUrl) + "?appid=" + appId_.value_or("")
        + "&uid=" + std::to_string(timeStamp_);
}

std::string WapAuthHandler::smsAuthorizeUrl(const std::string& rest) const
{
    const auto& req = sendAuthReq_;
    // Scope and state are escaped as the login address to Natter escapes them, so a state such as
    // "a b&c" reaches the page as one value. Without a scope the address carries it empty.
    return std::string(NTEndpoints::smsAuthorizeUrl) + "?appid=" + appId_.value_or("")
        + "&redirect_uri=" + appId_.value_or("")
        + "%3A%2F%2Foauth&response_type=code&scope=" + escapedArgument(req ? req->scope() : std::nullopt) + "&state="
        + escapedArgument(req ? req->state() : std::nullopt) + "&uid=" + std::to_string(timeStamp_) + "&" + rest;
}

std::shared_ptr<NTUIWebViewControll> WapAuthHandler::getWebViewController()
{
    if (!webViewController_) {
        webViewController_ = NTUIWebViewControll::initWithDelegate(weak_from_this());
        webViewController_->navigationItem()->setLeftBarButtonItem(cancelButton());
        webViewController_->setTitle("纳特登录");
    }
    return webViewController_;
}

std::shared_ptr<platform::UIBarButtonItem> WapAuthHandler::cancelButton()
{
    return platform::UIBarButtonItem::createWithTitle("取消", platform::UIBarButtonItemStyleBordered,
        platform::UIBarButtonItem::targetAction(shared_from_this(), &WapAuthHandler::cancelWapOAuth));
}

void WapAuthHandler::onCancelOAuthWebView()
{
    running_ = false;
    if (auto screen = std::move(webViewController_))
        screen->dismissViewControllerAnimated(true, nullptr);
}

std::map<std::string, std::string> WapAuthHandler::parseURLParams(const std::optional<std::string>& query)
{
    return NTApi::parseURLParams(query);
}

void WapAuthHandler::onHiddenLeftBar()
{
    if (webViewController_)
        webViewController_->navigationItem()->setLeftBarButtonItem(nullptr);
}

void WapAuthHandler::onShowLeftBar()
{
    if (webViewController_)
        webViewController_->navigationItem()->setLeftBarButtonItem(cancelButton());
}
