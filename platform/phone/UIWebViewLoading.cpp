// UIWebView: navigations, fetching, redirects and committing pages.
#include "platform/phone/UIWebView.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/Process.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLSession.h"
#include "platform/net/NSURLSessionConfiguration.h"
#include "platform/net/NSURLSessionDataTask.h"
#include "platform/phone/NSHTTPCookie.h"
#include "platform/phone/NSHTTPCookieStorage.h"
#include "platform/phone/NSURLCache.h"
#include "platform/phone/UIApplication.h"
#include "platform/phone/detail/WebText.h"

namespace platform {

namespace {

constexpr long NSURLErrorHTTPTooManyRedirects = -1007;
constexpr long NSURLErrorResourceUnavailable = -1008;
constexpr long NSURLErrorFileDoesNotExist = -1100;
constexpr int maximumRedirects = 16;

// One session for every web view of every application: its replies come on the main queue, where
// the views live. It is made outside any application's process, whichever application's web view
// loads first: a session belongs to the process it is made in and is abandoned when that process
// ends, which would leave every later web view on the phone waiting for replies that never come.
const std::shared_ptr<NSURLSession>& webSession()
{
    static const std::shared_ptr<NSURLSession> session = [] {
        Process::Scope outsideAnyApplication(nullptr);
        return NSURLSession::sessionWithConfiguration(NSURLSessionConfiguration::defaultSessionConfiguration(), nullptr,
            NSOperationQueue::mainQueue());
    }();
    return session;
}

std::string lowerCaseRequestScheme(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string schemeOf(const NSURLRequest& request)
{
    return request.URL() && request.URL()->scheme() ? lowerCaseRequestScheme(*request.URL()->scheme()) : std::string();
}

bool isFetchedScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

bool isShownScheme(const std::string& scheme)
{
    return isFetchedScheme(scheme) || scheme == "about" || scheme == "file";
}

std::string failingAddress(const NSURLRequest& request)
{
    return request.URL() ? request.URL()->absoluteString() : std::string();
}

NSError interruptedError(const NSURLRequest& request)
{
    return NSError(WebKitErrorDomain, WebKitErrorFrameLoadInterruptedByPolicyChange,
        { { NSLocalizedDescriptionKey, "Frame load interrupted" },
            { NSURLErrorFailingURLStringErrorKey, failingAddress(request) } });
}

bool deviceIsOffline()
{
    const NetworkState state = Device::current()->network().state();
    return !state.wifiConnected && !state.cellularConnected;
}

} // namespace

void UIWebView::scheduleNavigation(std::shared_ptr<Navigation> navigation)
{
    // Navigations start on the next turn of the loop, as the engine's do; one scheduled before a
    // stopLoading is dropped, and so is one whose view has gone.
    RunLoop::main().post([weak = std::weak_ptr(sharedAs<UIWebView>()), generation = stopGeneration_,
                             navigation = std::move(navigation)] {
        const auto self = weak.lock();
        if (!self || self->stopGeneration_ != generation)
            return;
        self->startNavigation(navigation);
    });
}

bool UIWebView::askDelegate(const std::shared_ptr<NSURLRequest>& request, UIWebViewNavigationType type)
{
    const auto listener = delegate();
    return !listener || listener->webViewShouldStartLoadWithRequest(sharedAs<UIWebView>(), request, type);
}

void UIWebView::startNavigation(std::shared_ptr<Navigation> navigation)
{
    const auto self = sharedAs<UIWebView>();
    std::optional<ApplicationContext::Scope> scope;
    if (const auto context = context_.lock())
        scope.emplace(context);
    navigation->identifier = nextNavigation_++;
    if (!askDelegate(navigation->request, navigation->type))
        return;
    const std::string scheme = schemeOf(*navigation->request);
    if (!navigation->content && !isShownScheme(scheme)) {
        // Not a page: the system opens it (the dialler for tel:, another application for its
        // scheme) and the web view stays as it is.
        const auto url = navigation->request->URL();
        if (!UIApplication::sharedApplication()->openURL(url)) {
            if (const auto listener = delegate())
                listener->webViewDidFailLoadWithError(self,
                    detail::makeURLError(NSURLErrorUnsupportedURL, url->absoluteString()));
        }
        return;
    }
    cancelPending();
    pending_ = navigation;
    if (const auto listener = delegate())
        listener->webViewDidStartLoad(self);
    if (isPending(*navigation))
        fetch(navigation);
}

void UIWebView::fetch(const std::shared_ptr<Navigation>& navigation)
{
    // Answers that need no network still come on a later turn of the loop, as a fetch's would.
    auto later = [this, navigation](std::function<void(UIWebView&)> step) {
        RunLoop::main().post([weak = std::weak_ptr(sharedAs<UIWebView>()), navigation, step = std::move(step)] {
            const auto self = weak.lock();
            if (!self || !self->isPending(*navigation))
                return;
            std::optional<ApplicationContext::Scope> scope;
            if (const auto context = self->context_.lock())
                scope.emplace(context);
            step(*self);
        });
    };
    const std::shared_ptr<NSURLRequest> request = navigation->request;
    if (navigation->content) {
        later([navigation](UIWebView& view) { view.commit(navigation, *navigation->content, navigation->request); });
        return;
    }
    const std::string scheme = schemeOf(*request);
    if (scheme == "about") {
        later([navigation](UIWebView& view) { view.commit(navigation, std::string(), navigation->request); });
        return;
    }
    if (scheme == "file") {
        std::ifstream file(request->URL()->path(), std::ios::binary);
        if (!file) {
            later([navigation](UIWebView& view) {
                view.fail(navigation,
                    detail::makeURLError(NSURLErrorFileDoesNotExist, failingAddress(*navigation->request)));
            });
            return;
        }
        std::ostringstream bytes;
        bytes << file.rdbuf();
        later(
            [navigation, text = bytes.str()](UIWebView& view) { view.commit(navigation, text, navigation->request); });
        return;
    }
    if (deviceIsOffline()) {
        later([navigation](UIWebView& view) {
            view.fail(navigation,
                detail::makeURLError(NSURLErrorNotConnectedToInternet, failingAddress(*navigation->request)));
        });
        return;
    }
    const auto policy = request->cachePolicy();
    if (policy == NSURLRequestReturnCacheDataElseLoad || policy == NSURLRequestReturnCacheDataDontLoad) {
        if (auto cached = NSURLCache::sharedURLCache()->cachedResponseForRequest(*request)) {
            later([navigation, data = std::move(cached->data)](
                      UIWebView& view) { view.commit(navigation, data, navigation->request); });
            return;
        }
        if (policy == NSURLRequestReturnCacheDataDontLoad) {
            later([navigation](UIWebView& view) {
                view.fail(navigation,
                    detail::makeURLError(NSURLErrorResourceUnavailable, failingAddress(*navigation->request)));
            });
            return;
        }
    }

    auto sent = request->mutableCopy();
    if (!sent->valueForHTTPHeaderField("User-Agent"))
        sent->setValue(userAgent(), "User-Agent");
    if (!sent->valueForHTTPHeaderField("Cookie")) {
        const auto fields = NSHTTPCookie::requestHeaderFieldsWithCookies(
            NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookiesForURL(request->URL()));
        for (const auto& [name, value] : fields)
            sent->setValue(value, name);
    }
    // The reply finds the view again through a weak reference: a view that has gone hears nothing.
    navigation->task = webSession()->dataTaskWithRequest(sent,
        [weak = std::weak_ptr(sharedAs<UIWebView>()),
            identifier = navigation->identifier](std::optional<std::string> data,
            std::shared_ptr<NSHTTPURLResponse> response, std::optional<NSError> error) {
            if (const auto self = weak.lock())
                self->didReceiveReply(identifier, std::move(data), std::move(response), std::move(error));
        });
    navigation->task->resume();
}

void UIWebView::fetchPicture(size_t index, const std::shared_ptr<NSURL>& url)
{
    if (!url || (url->scheme() != "http" && url->scheme() != "https"))
        return;
    auto request = NSMutableURLRequest::requestWithURL(url);
    request->setValue(userAgent(), "User-Agent");
    auto task = webSession()->dataTaskWithRequest(request,
        bindWeak(sharedAs<UIWebView>(),
            [generation = renderGeneration_, index](UIWebView& view, std::optional<std::string> data,
                const std::shared_ptr<NSHTTPURLResponse>& response, const std::optional<NSError>& error) {
                const bool ok = !error && response && response->statusCode() == 200;
                view.showPicture(generation, index, ok ? std::move(data) : std::nullopt);
            }));
    task->resume();
    pictureTasks_.push_back(std::move(task));
}

void UIWebView::didReceiveReply(unsigned long identifier, std::optional<std::string> data,
    std::shared_ptr<NSHTTPURLResponse> response, std::optional<NSError> error)
{
    if (!pending_ || pending_->identifier != identifier)
        return;
    const auto self = sharedAs<UIWebView>();
    const auto navigation = pending_;
    std::optional<ApplicationContext::Scope> scope;
    if (const auto context = context_.lock())
        scope.emplace(context);
    navigation->task.reset();
    if (error || !response) {
        fail(navigation,
            error.value_or(detail::makeURLError(NSURLErrorBadServerResponse, failingAddress(*navigation->request))));
        return;
    }
    const auto url = navigation->request->URL();
    NSHTTPCookieStorage::sharedHTTPCookieStorage()
        ->setCookies(NSHTTPCookie::cookiesWithResponseHeaderFields(response->allHeaderFields(), url), url, url);

    const long status = response->statusCode();
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (redirect) {
        if (const auto location = response->valueForHTTPHeaderField("Location")) {
            const auto resolved = detail::resolveURLReference(url->absoluteString(), *location);
            if (const auto next = NSURL::URLWithString(resolved.value_or(*location))) {
                followRedirect(navigation, next, status);
                return;
            }
        }
    }
    std::string body = data.value_or(std::string());
    if (navigation->request->HTTPMethod() == "GET")
        NSURLCache::sharedURLCache()->storeCachedResponse({ response, body }, *navigation->request);
    commit(navigation, std::move(body), navigation->request);
}

void UIWebView::followRedirect(const std::shared_ptr<Navigation>& navigation, const std::shared_ptr<NSURL>& location,
    long statusCode)
{
    if (++navigation->redirects > maximumRedirects) {
        fail(navigation, detail::makeURLError(NSURLErrorHTTPTooManyRedirects, location->absoluteString()));
        return;
    }
    auto next = navigation->request->mutableCopy();
    next->setURL(location);
    if (statusCode == 303 || ((statusCode == 301 || statusCode == 302) && next->HTTPMethod() == "POST")) {
        next->setHTTPMethod("GET");
        next->setHTTPBody(std::optional<std::string>());
    }
    const std::shared_ptr<NSURLRequest> redirected = next;
    if (!askDelegate(redirected, UIWebViewNavigationTypeOther)) {
        if (isPending(*navigation))
            fail(navigation, interruptedError(*redirected));
        return;
    }
    if (!isPending(*navigation))
        return;
    if (!isFetchedScheme(schemeOf(*redirected))) {
        UIApplication::sharedApplication()->openURL(location);
        fail(navigation, interruptedError(*redirected));
        return;
    }
    navigation->request = redirected;
    fetch(navigation);
}

void UIWebView::commit(const std::shared_ptr<Navigation>& navigation, std::string content,
    const std::shared_ptr<NSURLRequest>& finalRequest)
{
    const auto self = sharedAs<UIWebView>();
    pending_.reset();
    request_ = finalRequest;
    html_ = std::move(content);
    title_ = detail::documentTitleOfHTML(html_);
    renderPage();
    HistoryEntry entry { finalRequest, navigation->fromHistory ? std::nullopt : navigation->content, html_ };
    switch (navigation->step) {
    case HistoryStep::Push:
        history_.erase(history_.begin() + (historyIndex_ + 1), history_.end());
        history_.push_back(std::move(entry));
        historyIndex_ = static_cast<long>(history_.size()) - 1;
        break;
    case HistoryStep::Replace:
    case HistoryStep::MoveTo:
        if (navigation->historyTarget >= 0 && navigation->historyTarget < static_cast<long>(history_.size())) {
            historyIndex_ = navigation->historyTarget;
            history_[static_cast<std::size_t>(historyIndex_)] = std::move(entry);
        } else {
            history_.push_back(std::move(entry));
            historyIndex_ = static_cast<long>(history_.size()) - 1;
        }
        break;
    }
    if (const auto listener = delegate())
        listener->webViewDidFinishLoad(self);
}

void UIWebView::fail(const std::shared_ptr<Navigation>& navigation, const NSError& error)
{
    const auto self = sharedAs<UIWebView>();
    if (isPending(*navigation))
        pending_.reset();
    if (const auto listener = delegate())
        listener->webViewDidFailLoadWithError(self, error);
}

void UIWebView::cancelPending()
{
    if (!pending_)
        return;
    const auto self = sharedAs<UIWebView>();
    const auto navigation = std::move(pending_);
    pending_.reset();
    if (navigation->task)
        navigation->task->cancel();
    if (const auto listener = delegate())
        listener->webViewDidFailLoadWithError(self,
            detail::makeURLError(NSURLErrorCancelled, failingAddress(*navigation->request)));
}

} // namespace platform
