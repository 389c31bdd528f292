/*
 * Runs one page in a UIWebView. viewDidLoad builds the web view and a spinner over it and starts
 * the load. loadReqURL either requests the address afresh with a thirty-second timeout or, for a
 * bundled local.html, loads the file's bytes under a web base address. Load events drive the
 * spinner and record the title and the last error. The weakly held delegate decides each
 * navigation and answers rotation, and it hears of the close once through reportClose, which both
 * doClose and a disappearing view call.
 */
#include "src/ZodoruzOpenApi_IOS/TCWebViewController.h"

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLRequest.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"

namespace {

constexpr platform::UIViewAutoresizing kFlexibleAll = platform::UIViewAutoresizingFlexibleLeftMargin
    | platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleRightMargin
    | platform::UIViewAutoresizingFlexibleTopMargin | platform::UIViewAutoresizingFlexibleHeight
    | platform::UIViewAutoresizingFlexibleBottomMargin;

constexpr double kPageTimeout = 30;

} // namespace

std::shared_ptr<TCWebViewController> TCWebViewController::create()
{
    std::shared_ptr<TCWebViewController> controller(new TCWebViewController());
    controller->initWithNibName({}, nullptr);
    return controller;
}

// The web view's delegate is this controller, and the spinner sits at the web view's centre. The
// load starts only here, once the view exists.
void TCWebViewController::viewDidLoad()
{
    nloadCount_ = 0;
    const auto bounds = view()->bounds();
    webview_ = platform::UIWebView::create(bounds);
    webview_->setAutoresizingMask(kFlexibleAll);
    webview_->setDelegate(sharedAs<TCWebViewController>());
    view()->addSubview(webview_);

    activityIndicatorView_ = platform::UIActivityIndicatorView::create(platform::UIActivityIndicatorViewStyleGray);
    activityIndicatorView_->setAutoresizingMask(kFlexibleAll);
    activityIndicatorView_->setHidesWhenStopped(true);
    activityIndicatorView_->setCenter(webview_->center());
    view()->addSubview(activityIndicatorView_);
    loadReqURL();
}

// Returns without loading before the view has loaded or when there is no address.
void TCWebViewController::loadReqURL()
{
    if (!webview_ || !requestURLStr_)
        return;
    const auto url = platform::NSURL::URLWithString(*requestURLStr_);
    if (!url)
        return;
    // A page of the library's resource bundle is read from the file and shown as if it came from
    // the Orchard static-page host, so that its scripts see the query as their own address's.
    if (url->host() == std::optional<std::string>("localhost")
        && platform::NSString::lastPathComponent(url->path()) == "local.html") {
        // A missing file gives an empty page rather than no load.
        const auto bytes = platform::NSData::dataWithContentsOfFile(url->path());
        const auto base = platform::NSURL::URLWithString(
            std::string("http://") + TCOSDKEndpoints::kOrchardHost + "/?" + url->query().value_or(""));
        webview_->loadData(bytes.value_or(std::string()), "text/html", "utf-8", base);
        return;
    }
    // The local cache is ignored, so each load fetches the page again.
    webview_->loadRequest(platform::NSURLRequest::requestWithURLCachePolicyTimeoutInterval(url,
        platform::NSURLRequestReloadIgnoringLocalCacheData, kPageTimeout));
}

void TCWebViewController::stopLoad()
{
    if (webview_)
        webview_->stopLoading();
}

// Marks the page finished and reports the close; the window itself is not touched here.
void TCWebViewController::doClose()
{
    nloadCount_ = 0;
    finished_ = true;
    reportClose();
}

// Reports before the base class runs. Because reportClose clears the delegate, a close that
// doClose already reported is not reported again.
void TCWebViewController::viewDidDisappear(bool animated)
{
    reportClose();
    UIViewController::viewDidDisappear(animated);
}

void TCWebViewController::reportClose()
{
    // Cleared before the call: the report goes out once, and the delegate may close the window,
    // which makes this view disappear and would report again.
    const auto delegate = delegate_.lock();
    delegate_.reset();
    if (delegate)
        delegate->webViewControllerDidCloseWithLastError(sharedAs<TCWebViewController>(), error_);
}

// This and the next two answers go to the delegate; without one, every orientation and
// autorotation are allowed.
bool TCWebViewController::shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation orientation)
{
    const auto delegate = delegate_.lock();
    return delegate ? delegate->webViewControllerShouldAutorotateToInterfaceOrientation(sharedAs<TCWebViewController>(),
               orientation)
                    : true;
}

platform::UIInterfaceOrientationMask TCWebViewController::supportedInterfaceOrientations()
{
    const auto delegate = delegate_.lock();
    return delegate ? delegate->supportedInterfaceOrientationsWithWebVC(sharedAs<TCWebViewController>())
                    : platform::UIInterfaceOrientationMaskAll;
}

bool TCWebViewController::shouldAutorotate()
{
    const auto delegate = delegate_.lock();
    return delegate ? delegate->shouldAutorotateWithWebVC(sharedAs<TCWebViewController>()) : true;
}

// Without a delegate every navigation loads.
bool TCWebViewController::webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::UIWebView>& /*webView*/,
    const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType type)
{
    const auto delegate = delegate_.lock();
    return delegate
        ? delegate->webViewControllerShouldStartLoadWithRequest(sharedAs<TCWebViewController>(), request, type)
        : true;
}

void TCWebViewController::webViewDidStartLoad(const std::shared_ptr<platform::UIWebView>& /*webView*/)
{
    activityIndicatorView_->startAnimating();
}

void TCWebViewController::webViewDidFinishLoad(const std::shared_ptr<platform::UIWebView>& webView)
{
    activityIndicatorView_->stopAnimating();
    // A title given up front is kept. Otherwise the page's document.title is read when the first
    // load finishes, and later loads do not replace it.
    if (!webTitle_)
        webTitle_ = webView->stringByEvaluatingJavaScriptFromString("document.title");
}

void TCWebViewController::webViewDidFailLoadWithError(const std::shared_ptr<platform::UIWebView>& /*webView*/,
    const platform::NSError& error)
{
    activityIndicatorView_->stopAnimating();
    // The error is kept so that the close report carries the last failure.
    error_ = error;
    if (const auto delegate = delegate_.lock())
        delegate->webViewControllerDidFailLoadWithError(sharedAs<TCWebViewController>(), error);
}
