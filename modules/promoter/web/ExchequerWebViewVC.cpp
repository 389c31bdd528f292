/*
 * Shows a web page that is opened through a jump token from the login service. viewDidLoad builds
 * the network manager, the web view and the indicator, and makes this screen the delegate of both
 * the web view and the login service. It asks for a token when the address yields token text, and
 * then starts the status sync. The awaitingJumpToken_ flag pairs the request with its answer: only
 * a success that arrives while the flag is set loads a page, and every kind of answer clears it.
 */
#include "modules/promoter/web/ExchequerWebViewVC.h"

#include "Common/AppDelegateInterface.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKNetShowSetup.h"
#include "Common/net/VcNetManager.h"
#include "login/KPLoginClientService.h"
#include "modules/promoter/web/WebPageJump.h"
#include "platform/foundation/NSLog.h"

// The constructor is protected, so every instance comes from here and is owned by a shared_ptr
// from the start.
std::shared_ptr<ExchequerWebViewVC> ExchequerWebViewVC::create()
{
    std::shared_ptr<ExchequerWebViewVC> controller(new ExchequerWebViewVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

ExchequerWebViewVC::~ExchequerWebViewVC()
{
    // A sync still running has nobody to answer.
    if (_vcNetManager)
        _vcNetManager->invalidateSessionCancelingTasks(true);
}

void ExchequerWebViewVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    // The manager is built here and not in the constructor because it takes this screen as a
    // shared pointer.
    _vcNetManager = VcNetManager::initWithVc(sharedAs<ExchequerWebViewVC>());
    webView_ = WebPageJump::addWebView(view());
    webView_->setDelegate(std::static_pointer_cast<platform::UIWebViewDelegate>(sharedAs<ExchequerWebViewVC>()));
    if (const auto application = AppDelegateInterface::shared())
        _loginService = application->loginService();
    // No token is asked for if the address gives no token text, gives empty text, or there is no
    // login service. onJumpTokenSuccess is the only place that loads a page, so in those cases the
    // web view stays empty.
    if (const auto text = WebPageJump::tokenText(urlString_); text && !text->empty() && _loginService) {
        _loginService->setJumpTokenDelegate(
            std::static_pointer_cast<KPLoginJumpTokenProtocol>(sharedAs<ExchequerWebViewVC>()));
        // The flag is set before the request, so a success that arrives during requestJumpToken
        // itself is still accepted.
        awaitingJumpToken_ = true;
        _loginService->requestJumpToken(*text);
    }
    initIndicatorView();
    asynExchequer();
}

void ExchequerWebViewVC::asynExchequer()
{
    auto showSet = HVKNetShowSetup::create();
    showSet->setShowHUD(false);
    showSet->setCanCancel(false);
    _vcNetManager->requestWithReqSet(DeliveryNetAPI::syncExchequerStatus(), showSet,
        [](std::optional<nlohmann::json> reply, std::optional<platform::NSError> /*error*/) {
            // The service keeps the status; the page shows it. Only a well-formed answer is read.
            if (!reply || !reply->is_object())
                return;
            // A code counts as success when it is the integer 0 or the string "0". For example,
            // {"code":"0"} passes, while {"code":1} or a missing code returns early.
            const auto code = reply->find("code");
            const bool succeeded = code != reply->end()
                && ((code->is_number_integer() && code->get<long>() == 0)
                    || (code->is_string() && code->get<std::string>() == "0"));
            if (!succeeded)
                return;
            if (const auto data = reply->find("data"); data != reply->end() && data->is_object())
                (void)data->contains("data");
        });
}

void ExchequerWebViewVC::onJumpTokenSuccess(const std::string& token, const std::string& url)
{
    // An answer that arrives with no pending request, or before the web view exists, is ignored.
    // Clearing the flag first means a second success does nothing.
    if (!awaitingJumpToken_ || !webView_)
        return;
    awaitingJumpToken_ = false;
    const std::string address = WebPageJump::loadAddress(url, token, urlString_.value_or(""));
    platform::NSLog("onJumpTokenSuccess to url:  %@", address);
    // If NSURL cannot parse the built address, nothing is loaded.
    if (const auto target = platform::NSURL::URLWithString(address))
        webView_->loadRequest(platform::NSURLRequest::requestWithURL(target));
}

void ExchequerWebViewVC::onJumpTokenFailed(int /*status*/, const std::string& /*errorMessage*/)
{
    awaitingJumpToken_ = false;
}

void ExchequerWebViewVC::onJumpTokenError(const platform::NSError& /*error*/) { awaitingJumpToken_ = false; }

void ExchequerWebViewVC::webViewDidStartLoad(const std::shared_ptr<platform::UIWebView>& webView)
{
    WebPageJump::showLoadState(*this, indicatorView_, webView, WebPageJump::LoadState::Started);
}

void ExchequerWebViewVC::webViewDidFinishLoad(const std::shared_ptr<platform::UIWebView>& webView)
{
    WebPageJump::showLoadState(*this, indicatorView_, webView, WebPageJump::LoadState::Finished);
}

void ExchequerWebViewVC::webViewDidFailLoadWithError(const std::shared_ptr<platform::UIWebView>& webView,
    const platform::NSError& /*error*/)
{
    WebPageJump::showLoadState(*this, indicatorView_, webView, WebPageJump::LoadState::Failed);
}

void ExchequerWebViewVC::initIndicatorView() { indicatorView_ = WebPageJump::addIndicator(view()); }
