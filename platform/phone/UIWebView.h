#pragma once

// The web view loads pages for real and shows a plain form of each in its scroll view: the body's
// text as labels (headings, paragraphs, list items), pictures scaled to the page's width and one
// button per link, in the page's order; tapping a link's button follows it
// as a link-clicked navigation. What a page is — its HTML text, its title, its address — is kept
// for tests and for the simulator; scripts are not run, and the few expressions applications
// evaluate are answered from the page and the settings.
//
// Loading. `loadRequest`, `loadHTMLString`, `loadData`, `reload`, `goBack` and `goForward` start a
// navigation on the next turn of the main run loop. Every navigation first asks the delegate
// (`webViewShouldStartLoadWithRequest`) and is dropped when it answers NO. Then, by scheme:
//  - http, https: the page is fetched through the platform's URL loading with the request's
//    header fields, cache policy and time-out, the user agent (the current application's user
//    defaults' "UserAgent", registration domain included, or the system's own) and the
//    application's cookies; Set-Cookie fields of the replies go to its cookie storage. Redirects
//    are followed here, each asked of the delegate again (type Other); one it refuses ends the
//    load with WebKitErrorDomain 102. GET replies go to the application's URL cache, which
//    requests asking for cached data read. Without a network (the device's state has neither
//    Wi-Fi nor cellular) the load fails with NSURLErrorNotConnectedToInternet (-1009).
//  - about:blank and file: pages are shown from nothing and from the file.
//  - any other scheme (tel:, mailto:, other applications' schemes) is handed to the application's
//    `openURL` and nothing is loaded; a URL nobody opens ends in did-fail with
//    NSURLErrorUnsupportedURL (-1002) and no did-start.
// A load that starts tells the delegate `webViewDidStartLoad`, then exactly one of
// `webViewDidFinishLoad` or `webViewDidFailLoadWithError`. A new load replacing one still pending
// fails the pending one with NSURLErrorCancelled (-999) first; so does `stopLoading`.
//
// The delegate is held weakly; calls to it run on the main run loop with the web view's
// application current (the application current when the view was made). A web view destroyed
// while loading cancels its fetch and tells nobody. Main thread only.
//
//   auto webView = UIWebView::create(CGRectMake(0, 0, 320, 504));
//   webView->setDelegate(self);
//   webView->loadRequest(NSURLRequest::requestWithURL(NSURL::URLWithString(address)));

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLRequest.h"
#include "platform/uikit/UIView.h"

namespace platform {

class ApplicationContext;
class NSHTTPURLResponse;
class NSURLSessionDataTask;
class UIScrollView;
class UIWebView;

enum UIWebViewNavigationType : long {
    UIWebViewNavigationTypeLinkClicked = 0,
    UIWebViewNavigationTypeFormSubmitted = 1,
    UIWebViewNavigationTypeBackForward = 2,
    UIWebViewNavigationTypeReload = 3,
    UIWebViewNavigationTypeFormResubmitted = 4,
    UIWebViewNavigationTypeOther = 5,
};

// The web engine's own errors.
inline constexpr char WebKitErrorDomain[] = "WebKitErrorDomain";
enum : long {
    WebKitErrorFrameLoadInterruptedByPolicyChange = 102,
};

class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;
    virtual bool webViewShouldStartLoadWithRequest(const std::shared_ptr<UIWebView>& /*webView*/,
        const std::shared_ptr<NSURLRequest>& /*request*/, UIWebViewNavigationType /*navigationType*/)
    {
        return true;
    }
    virtual void webViewDidStartLoad(const std::shared_ptr<UIWebView>& /*webView*/) { }
    virtual void webViewDidFinishLoad(const std::shared_ptr<UIWebView>& /*webView*/) { }
    virtual void webViewDidFailLoadWithError(const std::shared_ptr<UIWebView>& /*webView*/, const NSError& /*error*/) {
    }
};

class UIWebView : public UIView {
public:
    static std::shared_ptr<UIWebView> create(const CGRect& frame = CGRectZero);
    ~UIWebView() override;

    std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<UIWebViewDelegate>& delegate) { delegate_ = delegate; }

    void loadRequest(const std::shared_ptr<NSURLRequest>& request);
    // -[UIWebView loadHTMLString:baseURL:]: the page's address is `baseURL`, or about:blank.
    void loadHTMLString(const std::string& string, const std::shared_ptr<NSURL>& baseURL);
    // -[UIWebView loadData:MIMEType:textEncodingName:baseURL:]
    void loadData(const std::string& data, const std::string& MIMEType, const std::string& textEncodingName,
        const std::shared_ptr<NSURL>& baseURL);

    // The request of the page shown (null before the first page).
    std::shared_ptr<NSURLRequest> request() const { return request_; }
    bool isLoading() const { return pending_ != nullptr; }
    bool canGoBack() const { return historyIndex_ > 0; }
    bool canGoForward() const { return historyIndex_ + 1 < static_cast<long>(history_.size()); }
    void goBack();
    void goForward();
    void reload();
    void stopLoading();

    // Recorded; answers "document.title", "navigator.userAgent" and the page's address
    // ("document.location.href", "window.location.href", "location.href", "document.URL"), and ""
    // for any other script.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);

    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    // Bars over the web view push its page down, as they push a table's rows.
    std::shared_ptr<UIScrollView> scrollViewForBarInsets() override { return scrollView_; }

    // What the page is, for the simulator and tests.
    const std::string& loadedHTMLString() const { return html_; }
    std::optional<std::string> documentTitle() const { return title_; }
    // The user agent the next fetch sends.
    std::string userAgent() const;
    const std::vector<std::string>& evaluatedScripts() const { return evaluatedScripts_; }

    // The shown page follows a link (resolved against the page's address) as if the person tapped
    // it: a navigation of the given type, asked of the delegate first.
    void followLinkForTesting(const std::string& address,
        UIWebViewNavigationType navigationType = UIWebViewNavigationTypeLinkClicked);

    // The plain form's views in the scroll view: labels for text (headings in bold, list items after
    // a bullet), buttons for links (their title is the link's text) and image views for pictures,
    // as wide as the page and as high as the picture's proportions once it has arrived (it is
    // fetched like the page, with the same user agent). Rebuilt for every page shown.
    const std::vector<std::shared_ptr<UIView>>& renderedViews() const { return renderedViews_; }

protected:
    UIWebView() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    // Where a committed page goes in the history.
    enum class HistoryStep { Push, Replace, MoveTo };
    struct HistoryEntry {
        std::shared_ptr<NSURLRequest> request;
        // Pages given as text (loadHTMLString, loadData) keep it; fetched ones are fetched again
        // on a reload.
        std::optional<std::string> content;
        // The page as it was last shown: going back or forward shows it again without asking the
        // server, as the phone's browser does (a page opened with a one-time key could not be
        // fetched a second time).
        std::string shown;
    };
    struct Navigation {
        unsigned long identifier = 0;
        std::shared_ptr<NSURLRequest> request;
        UIWebViewNavigationType type = UIWebViewNavigationTypeOther;
        HistoryStep step = HistoryStep::Push;
        long historyTarget = -1;
        // Shown again from the history entry, not given as text by the caller.
        bool fromHistory = false;
        std::optional<std::string> content;
        int redirects = 0;
        std::shared_ptr<NSURLSessionDataTask> task;
    };

    // UIWebViewLoading.cpp
    void scheduleNavigation(std::shared_ptr<Navigation> navigation);
    void startNavigation(std::shared_ptr<Navigation> navigation);
    void fetch(const std::shared_ptr<Navigation>& navigation);
    void didReceiveReply(unsigned long identifier, std::optional<std::string> data,
        std::shared_ptr<NSHTTPURLResponse> response, std::optional<NSError> error);
    void followRedirect(const std::shared_ptr<Navigation>& navigation, const std::shared_ptr<NSURL>& location,
        long statusCode);
    void commit(const std::shared_ptr<Navigation>& navigation, std::string content,
        const std::shared_ptr<NSURLRequest>& finalRequest);
    void fail(const std::shared_ptr<Navigation>& navigation, const NSError& error);
    // Ends the pending load, if any, with -999.
    void cancelPending();
    bool isPending(const Navigation& navigation) const
    {
        return pending_ && pending_->identifier == navigation.identifier;
    }
    bool askDelegate(const std::shared_ptr<NSURLRequest>& request, UIWebViewNavigationType type);
    void navigateInHistory(long index, UIWebViewNavigationType type, HistoryStep step);
    // Fetches a picture of the shown page for the rendered view at `index`.
    void fetchPicture(size_t index, const std::shared_ptr<NSURL>& url);
    // UIWebViewRendering.cpp: builds the shown page's plain form in the scroll view, lays it out
    // (again when a picture arrives and its proportions are known), and shows an arrived picture.
    void renderPage();
    void layOutPage();
    void showPicture(unsigned long generation, size_t index, std::optional<std::string> data);

    std::weak_ptr<UIWebViewDelegate> delegate_;
    std::weak_ptr<ApplicationContext> context_;
    std::shared_ptr<UIScrollView> scrollView_;
    bool scalesPageToFit_ = false;

    std::shared_ptr<NSURLRequest> request_;
    std::string html_;
    std::optional<std::string> title_;
    std::vector<HistoryEntry> history_;
    long historyIndex_ = -1;
    std::shared_ptr<Navigation> pending_;
    unsigned long nextNavigation_ = 1;
    // Raised by stopLoading: navigations scheduled before it do not start.
    unsigned long stopGeneration_ = 0;
    std::vector<std::string> evaluatedScripts_;
    std::vector<std::shared_ptr<UIView>> renderedViews_;
    // The shown page's picture fetches; a page shown later cancels them and ignores their replies.
    std::vector<std::shared_ptr<NSURLSessionDataTask>> pictureTasks_;
    unsigned long renderGeneration_ = 0;
};

} // namespace platform
