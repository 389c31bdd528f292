#include "natter/NTUIWebViewControll.h"

#include "platform/foundation/NSStringSearch.h"
#include "platform/net/NSURLRequest.h"
#include "platform/uikit/UIScreen.h"

std::shared_ptr<NTUIWebViewControll> NTUIWebViewControll::initWithDelegate(
    const std::weak_ptr<NTUIWebViewControllDelegate>& delegate)
{
    std::shared_ptr<NTUIWebViewControll> controller(new NTUIWebViewControll());
    controller->initWithNibName({}, nullptr);
    controller->delegate_ = delegate;
    return controller;
}

void NTUIWebViewControll::viewDidLoad()
{
    webView_ = platform::UIWebView::create(platform::UIScreen::mainScreen().bounds());
    webView_->setDelegate(std::static_pointer_cast<NTUIWebViewControll>(shared_from_this()));
    webView_->setUserInteractionEnabled(true);
    view()->addSubview(webView_);
}

void NTUIWebViewControll::refresh(const std::string& address)
{
    // Asking for the view loads it, which makes the web view.
    view();
    const auto url = platform::NSURL::URLWithString(address);
    if (!webView_ || !url)
        return;
    webView_->loadRequest(platform::NSURLRequest::requestWithURL(url));
}

bool NTUIWebViewControll::webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::UIWebView>& /*webView*/,
    const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType /*navigationType*/)
{
    const auto url = request ? request->URL() : nullptr;
    const std::string address = url ? url->absoluteString() : std::string();
    if (const auto delegate = delegate_.lock()) {
        if (address.empty() || platform::NSString::containsString(address, "#hide"))
            delegate->onHiddenLeftBar();
        else
            delegate->onShowLeftBar();
    }
    return true;
}
