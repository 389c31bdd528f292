/*
 * A general web page screen. It clears the credit site's cookies and the URL cache, sets up the
 * web view, the indicator and the back and share bar items, then loads the start address. An
 * affiliate-click address loads directly; any other goes through a jump token.
 * webViewShouldStartLoadWithRequest checks each navigation. After a back tap it may pop the
 * screen, it shows or hides the share button by host, and it cancels other navigations so
 * requestJumpToken can handle them; a token success then loads the address built with the token.
 * The share panel picks a ShareTargets kind, and a moments share sets _isShowSuccessAlert for the
 * Natter success notification to clear once.
 */
#include "modules/promoter/web/PublicWebViewVC.h"

#include "Common/AppDelegateInterface.h"
#include "Common/CFunction.h"
#include "Common/categories/UIImageTool.h"
#include "Common/categories/UIViewControllerHVK.h"
#include "Common/models/ShareModel.h"
#include "Common/net/ServiceConfig.h"
#include "Common/widgets/CustomAlertView.h"
#include "Common/widgets/MyButton.h"
#include "Common/widgets/QHPopUpButton.h"
#include "QHMA/QHMA.h"
#include "login/KPLoginClientService.h"
#include "modules/promoter/web/NatterShareSuccess.h"
#include "modules/promoter/web/ShareTargets.h"
#include "modules/promoter/web/WebPageJump.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSLog.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/phone/NSHTTPCookieStorage.h"
#include "platform/phone/NSURLCache.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"

namespace {

// False when there is no text or the part is empty, so an empty configured prefix or host never
// matches anything.
bool containsText(const std::optional<std::string>& text, const std::string& part)
{
    return text && !part.empty() && text->find(part) != std::string::npos;
}

} // namespace

std::shared_ptr<PublicWebViewVC> PublicWebViewVC::create()
{
    std::shared_ptr<PublicWebViewVC> controller(new PublicWebViewVC());
    controller->initWithNibName({}, nullptr);
    return controller;
}

// Drops this screen's success-notification registration from the default center.
PublicWebViewVC::~PublicWebViewVC() { platform::NSNotificationCenter::defaultCenter()->removeObserver(this); }

void PublicWebViewVC::viewDidLoad()
{
    platform::UIViewController::viewDidLoad();
    const ServiceConfig config = ServiceConfig::current();
    const std::string creditPage = config.pageURL(ServiceConfig::Page::Credit);

    // Each general page starts without the credit site's session and without cached pages.
    const auto cookies = platform::NSHTTPCookieStorage::sharedHTTPCookieStorage();
    if (const auto creditURL = platform::NSURL::URLWithString(creditPage))
        for (const auto& cookie : cookies->cookiesForURL(creditURL))
            cookies->deleteCookie(cookie);
    platform::NSURLCache::sharedURLCache()->removeAllCachedResponses();

    webView_ = WebPageJump::addWebView(view());
    webView_->setDelegate(std::static_pointer_cast<platform::UIWebViewDelegate>(sharedAs<PublicWebViewVC>()));
    QHMA::setUTMParam(webView_, urlString_, CFunction::getUserPinNoEncode());

    if (const auto application = AppDelegateInterface::shared())
        _loginService = application->loginService();
    initIndicatorView();
    addNavLeftAndRightBtn();
    // Only has an effect if shareModel_ was set before viewDidLoad; the same holds for the
    // share-link rewrite below.
    transitionImg();
    _isShowSuccessAlert = false;
    // Starts false, so navigations are intercepted until a token has actually been requested.
    _isFirstRun = false;
    NatterShareSuccess::observe(sharedAs<PublicWebViewVC>(), &PublicWebViewVC::showSuccessAlert);
    WebPageJump::registerUserAgent();
    if (shareModel_)
        shareModel_->setShareLinkUrl(CFunction::getShareTgIDUrlWithUrl(shareModel_->shareLinkUrl()));

    _currentUrl = urlString_;
    const std::string affiliatePrefix = config.baseURL(ServiceConfig::Role::AffiliateClick);
    // An address containing the affiliate prefix loads directly with the header. Any other address
    // asks for a token first, and no address loads nothing.
    if (urlString_ && !containsText(urlString_, affiliatePrefix)) {
        requestJumpToken();
    } else if (urlString_) {
        loadWithTitleHeader(*urlString_);
    }
}

void PublicWebViewVC::requestJumpToken()
{
    // Reads _currentUrl, which is the start address at first and then the navigation being
    // intercepted. Returning early leaves _isFirstRun false, so later navigations are still
    // intercepted.
    const auto text = WebPageJump::tokenText(_currentUrl);
    if (!text || text->empty() || !_loginService)
        return;
    // The facade has one delegate slot: this screen takes it right before it asks.
    _loginService->setJumpTokenDelegate(
        std::static_pointer_cast<KPLoginJumpTokenProtocol>(sharedAs<PublicWebViewVC>()));
    awaitingJumpToken_ = true;
    _loginService->requestJumpToken(*text);
    // Once a request has gone out, webViewShouldStartLoadWithRequest lets every later navigation
    // through.
    _isFirstRun = true;
}

void PublicWebViewVC::loadWithTitleHeader(const std::string& address)
{
    const auto url = platform::NSURL::URLWithString(address);
    if (!url || !webView_)
        return;
    auto request = platform::NSMutableURLRequest::requestWithURL(url);
    // Every load made through this method carries the header isShowTitle: false.
    request->setValue(std::string("false"), "isShowTitle");
    webView_->loadRequest(request);
}

void PublicWebViewVC::onJumpTokenSuccess(const std::string& token, const std::string& url)
{
    if (!awaitingJumpToken_ || !webView_)
        return;
    awaitingJumpToken_ = false;
    const std::string creditPage = ServiceConfig::current().pageURL(ServiceConfig::Page::Credit);
    // A non-credit start address loads the address built from the token and _currentUrl, with the
    // header.
    if (!containsText(urlString_, creditPage)) {
        const std::string address = WebPageJump::loadAddress(url, token, _currentUrl.value_or(""));
        platform::NSLog("onJumpTokenSuccess to url:  %@", address);
        loadWithTitleHeader(address);
        return;
    }
    // A credit start address gets the token appended to the original address, with no header. For
    // example, "…?a=1" with token t becomes "…?a=1&kpmpkey=t".
    const std::string address = urlString_.value_or("") + "&kpmpkey=" + token;
    platform::NSLog("onJumpTokenSuccess to url:  %@", address);
    if (const auto target = platform::NSURL::URLWithString(address))
        webView_->loadRequest(platform::NSURLRequest::requestWithURL(target));
}

void PublicWebViewVC::onJumpTokenFailed(int /*status*/, const std::string& /*errorMessage*/)
{
    // The page stays empty; the person goes back.
    awaitingJumpToken_ = false;
}

void PublicWebViewVC::onJumpTokenError(const platform::NSError& /*error*/) { awaitingJumpToken_ = false; }

bool PublicWebViewVC::webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::UIWebView>& /*webView*/,
    const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType /*navigationType*/)
{
    const ServiceConfig config = ServiceConfig::current();
    const std::string affiliateHost = config.hostOf(ServiceConfig::Role::AffiliateClick);
    const auto url = request ? request->URL() : nullptr;
    const std::optional<std::string> address = url ? std::optional<std::string>(url->absoluteString()) : std::nullopt;
    const std::optional<std::string> host = url ? url->host() : std::nullopt;

    // backVC sets _isGoback, and only the next navigation checks it. A missing address, an order
    // submit page, an order page or the affiliate host pops the screen and cancels the load.
    if (_isGoback) {
        _isGoback = false;
        if (!address || containsText(address, "norder/submit.action?") || containsText(address, "/norder/order.action?")
            || containsText(address, affiliateHost)) {
            if (const auto navigation = navigationController())
                navigation->popViewControllerAnimated(true);
            return false;
        }
    }

    if (shareBtn_) {
        // The item-page host may carry a port in configurations; the URL's host never does.
        std::string itemHost = config.hostOf(ServiceConfig::Role::ItemPage);
        // Strips a port, so "h:8080" becomes "h" and can match a URL host.
        itemHost = itemHost.substr(0, itemHost.find(':'));
        // A URL with no host counts as an item page. The button shows only when isShowShareBtn_ is
        // set as well.
        const bool onItemPage = !host || containsText(host, itemHost);
        shareBtn_->setHidden(!(isShowShareBtn_ && onItemPage));
    }

    const std::optional<std::string> scheme = url ? url->scheme() : std::nullopt;
    std::string plainAffiliateHost = affiliateHost.substr(0, affiliateHost.find(':'));
    // These pass through untouched: mailto and tel links, every navigation after a token request,
    // and an exact affiliate host match.
    if (scheme == "mailto" || scheme == "tel" || _isFirstRun || (host && *host == plainAffiliateHost))
        return true;

    // Any other navigation is cancelled and sent for a token. If it yields no token text, nothing
    // loads.
    _currentUrl = address;
    requestJumpToken();
    return false;
}

void PublicWebViewVC::webViewDidStartLoad(const std::shared_ptr<platform::UIWebView>& webView)
{
    WebPageJump::showLoadState(*this, indicatorView_, webView, WebPageJump::LoadState::Started);
}

void PublicWebViewVC::webViewDidFinishLoad(const std::shared_ptr<platform::UIWebView>& webView)
{
    WebPageJump::showLoadState(*this, indicatorView_, webView, WebPageJump::LoadState::Finished);
}

void PublicWebViewVC::webViewDidFailLoadWithError(const std::shared_ptr<platform::UIWebView>& webView,
    const platform::NSError& /*error*/)
{
    WebPageJump::showLoadState(*this, indicatorView_, webView, WebPageJump::LoadState::Failed);
}

void PublicWebViewVC::addNavLeftAndRightBtn()
{
    // The custom left item calls backVC instead of popping directly.
    UIViewControllerHVK::setLeftBarItemWithAction(sharedAs<PublicWebViewVC>(),
        [](platform::UIViewController& controller) { static_cast<PublicWebViewVC&>(controller).backVC(); });
    if (const auto back
        = std::dynamic_pointer_cast<platform::UIButton>(navigationItem()->leftBarButtonItem()->customView()))
        back->setImageEdgeInsets({ 10, 0, 10, 20 });

    shareBtn_ = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    shareBtn_->setFrame({ 0, 0, 35, 35 });
    shareBtn_->setBackgroundColor(platform::UIColor::clearColor());
    shareBtn_->setTitle(std::string("分享"), platform::UIControlStateNormal);
    shareBtn_->setTitleColor(platform::UIColor::whiteColor(), platform::UIControlStateNormal);
    shareBtn_->titleLabel()->setFont(platform::UIFont::systemFontOfSize(15));
    // Hidden until webViewShouldStartLoadWithRequest decides based on the host.
    shareBtn_->setHidden(true);
    shareBtn_->addTarget(sharedAs<PublicWebViewVC>(), &PublicWebViewVC::shareBtnClick,
        platform::UIControlEventTouchUpInside);
    navigationItem()->setRightBarButtonItem(platform::UIBarButtonItem::createWithCustomView(shareBtn_));
}

void PublicWebViewVC::backVC()
{
    _isGoback = true;
    // Going back within the web view leaves _isGoback set for the navigation that follows. With no
    // web history, the screen pops at once.
    if (webView_ && webView_->canGoBack()) {
        webView_->goBack();
        return;
    }
    if (const auto navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void PublicWebViewVC::shareBtnClick()
{
    std::vector<std::shared_ptr<MyButton>> items;
    for (const auto& target : ShareTargets::targets)
        items.push_back(MyButton::create(target.panelTitle, target.panelIcon));
    const auto panel = QHPopUpButton::create(items, ShareTargets::panelTitle);
    panel->show();
    // The panel outlives a screen popped while it slides away.
    panel->setSelectBlock(platform::bindWeak(sharedAs<PublicWebViewVC>(), &PublicWebViewVC::hadleShareResultWithIndex));
}

void PublicWebViewVC::hadleShareResultWithIndex(long index)
{
    // An index outside the targets returns with no click reported.
    if (index < 0 || index >= static_cast<long>(ShareTargets::targets.size()))
        return;
    // The alerts and the libraries are called out to before the click is sent from this screen.
    const auto protector = sharedAs<PublicWebViewVC>();
    // Without a share model the alert shows, but the click below is still reported.
    if (!shareModel_) {
        CustomAlertView::showAlertMessage("此内容不支持分享！", {});
    } else {
        switch (static_cast<ShareTargets::Kind>(index)) {
        case ShareTargets::Kind::NatterMoments:
            toWeChartFriend();
            break;
        case ShareTargets::Kind::NatterChat:
            toWeChart();
            break;
        case ShareTargets::Kind::Orchard:
            toQOrchard();
            break;
        case ShareTargets::Kind::KWFriend:
            toKWFriend();
            break;
        }
    }
    // Indices 0 and 1 are the Natter kinds. The event number is index+1, so index 2 gives
    // "QHcountry_i_201507223|3", reported with the kw label.
    const bool toNatter = index < 2;
    UIViewControllerHVK::QHMAClickWithID(*this, "QHcountry_i_201507223|" + std::to_string(index + 1), "webView",
        toNatter ? "natter" : "kw");
}

void PublicWebViewVC::toWeChartFriend()
{
    // Set before sending so the success notification can show its alert; sendToNatter may clear it
    // if the share is refused.
    _isShowSuccessAlert = true;
    sendToNatter(ShareTargets::natterMomentsScene);
}

void PublicWebViewVC::toWeChart()
{
    _isShowSuccessAlert = false;
    platform::NSLog("natter朋友");
    sendToNatter(ShareTargets::natterChatScene);
}

void PublicWebViewVC::toQOrchard() { sendToKW(ShareTargets::Kind::Orchard); }

void PublicWebViewVC::toKWFriend() { sendToKW(ShareTargets::Kind::KWFriend); }

void PublicWebViewVC::sendToNatter(int scene)
{
    if (!shareModel_)
        return;
    ShareTargets::Content content;
    // Natter shows one text: the goods' description, or the page's title without one.
    content.title = shareModel_->shareDescription() ? shareModel_->shareDescription() : title();
    content.description = content.title;
    content.link = shareModel_->shareLinkUrl();
    content.image = shareModel_->shareImg();
    const bool sent = ShareTargets::sendToNatter(content, scene);
    // Only a moments share's result goes through handleNTResultWith.
    if (scene == ShareTargets::natterMomentsScene)
        handleNTResultWith(sent);
}

void PublicWebViewVC::sendToKW(ShareTargets::Kind kind)
{
    // Cleared even when there is no share model, so an earlier moments share can no longer trigger
    // the alert.
    _isShowSuccessAlert = false;
    if (!shareModel_)
        return;
    ShareTargets::Content content;
    // Title and description each fall back to the page title on their own.
    content.title = shareModel_->shareTitle() ? shareModel_->shareTitle() : title();
    content.description = shareModel_->shareDescription() ? shareModel_->shareDescription() : title();
    content.link = shareModel_->shareLinkUrl();
    content.image = shareModel_->shareImg();
    content.previewImageAddress = shareModel_->shareImgUrl();
    handleSendResult(ShareTargets::sendToKW(content, kind, shareControlFlags()));
}

nlohmann::json& PublicWebViewVC::currentNavContext() { return ShareTargets::currentNavContext(navigationController()); }

uint64_t PublicWebViewVC::shareControlFlags() { return ShareTargets::shareControlFlags(navigationController()); }

void PublicWebViewVC::handleSendResult(int code) { ShareTargets::handleSendResult(code); }

void PublicWebViewVC::handleNTResultWith(bool sent)
{
    // A refused moments share will hear no success from Natter: the flag goes with it.
    if (!sent)
        _isShowSuccessAlert = false;
    ShareTargets::handleNTResultWith(sent);
}

void PublicWebViewVC::showSuccessAlert()
{
    if (!_isShowSuccessAlert)
        return;
    // One share, one success alert: a later answer of Natter shows nothing until the next share.
    _isShowSuccessAlert = false;
    ShareTargets::showSuccessAlertView();
}

void PublicWebViewVC::initIndicatorView() { indicatorView_ = WebPageJump::addIndicator(view()); }

void PublicWebViewVC::transitionImg()
{
    if (!shareModel_)
        return;
    // The share image is scaled to 60×60, or replaced with the share_logo image when there is
    // none.
    if (const auto image = shareModel_->shareImg())
        shareModel_->setShareImg(UIImageTool::imageByScalingToSize(image, { 60, 60 }));
    else
        shareModel_->setShareImg(platform::UIImage::imageNamed("share_logo"));
}
