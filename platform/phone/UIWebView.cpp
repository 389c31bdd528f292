/*
 * Carries out the web view's requests to load pages by turning each one into a `Navigation` and
 * handing it to `scheduleNavigation`: `loadRequest` and `followLinkForTesting` build one from a
 * URL, `loadHTMLString` and `loadData` from text, and `goBack`, `goForward` and `reload` from a
 * history entry. `stopLoading` raises `stopGeneration_` and cancels the pending load. Script
 * evaluation never runs anything: it matches the trimmed script against a few fixed expressions
 * and answers from the shown page's title and address or from the user agent.
 */
#include "platform/phone/UIWebView.h"

#include <algorithm>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSURLSessionDataTask.h"
#include "platform/phone/detail/WebText.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScrollView.h"

namespace platform {

namespace {

// The system's own user agent, as the phone's web engine writes it for the system version.
std::string systemUserAgent()
{
    // Dots in the system version become underscores: version 8.1 on model M gives "Mozilla/5.0 (M;
    // CPU iPhone OS 8_1 like Mac OS X) …".
    const DeviceFacts facts = DeviceFacts::current();
    std::string version = facts.systemVersion;
    std::replace(version.begin(), version.end(), '.', '_');
    return "Mozilla/5.0 (" + facts.model + "; CPU iPhone OS " + version
        + " like Mac OS X) AppleWebKit/600.1.4 (KHTML, like Gecko) Mobile/12B440";
}

// Strips surrounding whitespace and any run of trailing semicolons, trimming again after each one,
// so "  document.title ; ; " becomes "document.title". Whitespace inside the script is left as it
// is.
std::string normalizedScript(const std::string& script)
{
    std::string_view text = script;
    auto trim = [&text] {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
            text.remove_prefix(1);
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
            text.remove_suffix(1);
    };
    trim();
    while (!text.empty() && text.back() == ';') {
        text.remove_suffix(1);
        trim();
    }
    return std::string(text);
}

} // namespace

std::shared_ptr<UIWebView> UIWebView::create(const CGRect& frame)
{
    // The view is owned by a shared_ptr before `initWithFrame` adds its subview.
    std::shared_ptr<UIWebView> view(new UIWebView());
    view->initWithFrame(frame);
    return view;
}

void UIWebView::initWithFrame(const CGRect& frame)
{
    UIView::initWithFrame(frame);
    // A web view is opaque white on the phone: a page never shows what lies beneath it.
    setBackgroundColor(UIColor::whiteColor());
    // The application current at creation is remembered, and `userAgent` reads that application's
    // defaults later.
    context_ = ApplicationContext::current();
    scrollView_ = UIScrollView::create(bounds());
    // The scroll view fills the web view's bounds and follows them when the frame changes.
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(scrollView_);
}

UIWebView::~UIWebView()
{
    // Nobody is told: the view and whoever listened to it are going.
    if (pending_ && pending_->task)
        pending_->task->cancel();
}

void UIWebView::loadRequest(const std::shared_ptr<NSURLRequest>& request)
{
    FL_ASSERT_MAIN_THREAD();
    // A null request, or one without a URL, is dropped without asking the delegate.
    if (!request || !request->URL())
        return;
    auto navigation = std::make_shared<Navigation>();
    navigation->request = request->copy();
    scheduleNavigation(std::move(navigation));
}

void UIWebView::loadHTMLString(const std::string& string, const std::shared_ptr<NSURL>& baseURL)
{
    FL_ASSERT_MAIN_THREAD();
    auto navigation = std::make_shared<Navigation>();
    // With no base URL the page's address is about:blank.
    navigation->request = NSURLRequest::requestWithURL(baseURL ? baseURL : NSURL::URLWithString("about:blank"));
    navigation->content = string;
    scheduleNavigation(std::move(navigation));
}

void UIWebView::loadData(const std::string& data, const std::string& /*MIMEType*/,
    const std::string& /*textEncodingName*/, const std::shared_ptr<NSURL>& baseURL)
{
    // Pages are kept as the bytes they came in; nothing here renders them differently by type.
    loadHTMLString(data, baseURL);
}

void UIWebView::goBack()
{
    if (canGoBack())
        navigateInHistory(historyIndex_ - 1, UIWebViewNavigationTypeBackForward, HistoryStep::MoveTo);
}

void UIWebView::goForward()
{
    if (canGoForward())
        navigateInHistory(historyIndex_ + 1, UIWebViewNavigationTypeBackForward, HistoryStep::MoveTo);
}

void UIWebView::reload()
{
    // With nothing shown yet (index -1) a reload does nothing; otherwise the current entry is
    // replaced in place.
    if (historyIndex_ >= 0)
        navigateInHistory(historyIndex_, UIWebViewNavigationTypeReload, HistoryStep::Replace);
}

void UIWebView::navigateInHistory(long index, UIWebViewNavigationType type, HistoryStep step)
{
    // Callers have already checked the index against the history's bounds.
    const HistoryEntry& entry = history_[static_cast<std::size_t>(index)];
    auto navigation = std::make_shared<Navigation>();
    navigation->request = entry.request;
    navigation->content = entry.content;
    // Back or forward on a fetched page shows its last shown text again, while a reload leaves the
    // content empty so the page is fetched anew. Pages given as text carry their content in both
    // cases.
    if (!navigation->content && type == UIWebViewNavigationTypeBackForward) {
        navigation->content = entry.shown;
        navigation->fromHistory = true;
    }
    navigation->type = type;
    navigation->step = step;
    navigation->historyTarget = index;
    scheduleNavigation(std::move(navigation));
}

void UIWebView::stopLoading()
{
    FL_ASSERT_MAIN_THREAD();
    // Raised before cancelling, so navigations scheduled but not yet started are dropped as well
    // as the pending one.
    ++stopGeneration_;
    cancelPending();
}

void UIWebView::followLinkForTesting(const std::string& address, UIWebViewNavigationType navigationType)
{
    // Before any page the base is empty; if resolving fails, the address is used as written, and
    // one that is not a URL is ignored.
    const std::string base = request_ && request_->URL() ? request_->URL()->absoluteString() : std::string();
    const auto resolved = detail::resolveURLReference(base, address);
    const auto url = NSURL::URLWithString(resolved.value_or(address));
    if (!url)
        return;
    auto navigation = std::make_shared<Navigation>();
    navigation->request = NSURLRequest::requestWithURL(url);
    // No history step is set, so the followed page takes the default Push.
    navigation->type = navigationType;
    scheduleNavigation(std::move(navigation));
}

std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script)
{
    // Every script is recorded exactly as given, including those answered with "".
    evaluatedScripts_.push_back(script);
    const std::string expression = normalizedScript(script);
    if (expression == "document.title")
        return title_.value_or("");
    if (expression == "navigator.userAgent" || expression == "window.navigator.userAgent")
        return userAgent();
    if (expression == "document.location.href" || expression == "window.location.href" || expression == "location.href"
        || expression == "document.URL") {
        // Before the first page the address is "".
        return request_ && request_->URL() ? request_->URL()->absoluteString() : std::string();
    }
    return {};
}

std::string UIWebView::userAgent() const
{
    // The scope is opened only while the view's application lives; otherwise the defaults of
    // whatever context is current are read.
    std::optional<ApplicationContext::Scope> scope;
    if (const auto context = context_.lock())
        scope.emplace(context);
    // An empty registered "UserAgent" counts as none, so the system's own agent is used.
    if (const auto registered = NSUserDefaults::standardUserDefaults()->stringForKey("UserAgent");
        registered && !registered->empty())
        return *registered;
    return systemUserAgent();
}

} // namespace platform
