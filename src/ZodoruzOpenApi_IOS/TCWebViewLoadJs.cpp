/*
 * Keeps one process-wide writer that remembers the application id, open id and key of the last
 * loadJS call that had all three, and puts the key into the Orchard host's local storage through a
 * hidden web view. loadJS replaces any pending view and loads the host's root page. Each request
 * that view is about to make to the host runs evaluateStorage, which builds the script from the
 * stored values. Finishing or failing the load drops the view, and clear empties the shared slot.
 */
#include "src/ZodoruzOpenApi_IOS/TCWebViewLoadJs.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/UIDevice.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLRequest.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"

namespace {

// The process's slot for the shared instance, so that `clear` can empty it.
struct TCWebViewLoadJsSlot {
    std::shared_ptr<TCWebViewLoadJs> instance;
};

// The slot is made on the first call in an application context, and later calls get the same one.
std::shared_ptr<TCWebViewLoadJsSlot> slot()
{
    return platform::ApplicationContext::current()->shared<TCWebViewLoadJsSlot>(
        [] { return std::make_shared<TCWebViewLoadJsSlot>(); });
}

} // namespace

std::shared_ptr<TCWebViewLoadJs> TCWebViewLoadJs::getInstance()
{
    const auto held = slot();
    // The constructor is private, so the instance is made with new rather than make_shared.
    if (!held->instance)
        held->instance.reset(new TCWebViewLoadJs());
    return held->instance;
}

void TCWebViewLoadJs::clear()
{
    // Moved out first: the instance's end drops its web view, which runs nothing of ours.
    auto instance = std::move(slot()->instance);
}

std::string TCWebViewLoadJs::scriptStringLiteral(std::string_view text)
{
    // The dump is compact, keeps non-ASCII as UTF-8 and replaces invalid UTF-8 with U+FFFD instead
    // of throwing. Example: the text a</b becomes "a</b" here and "a<\/b" after the loop.
    const std::string json
        = nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string out;
    out.reserve(json.size() + 8);
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json.compare(i, 2, "</") == 0) {
            out += "<\\/";
            // With the loop's own step this skips both characters; the three-byte cases below skip
            // by two for the same reason.
            ++i;
        } else if (json.compare(i, 3, "\xE2\x80\xA8") == 0) {
            out += "\\u2028";
            i += 2;
        } else if (json.compare(i, 3, "\xE2\x80\xA9") == 0) {
            out += "\\u2029";
            i += 2;
        } else {
            out += json[i];
        }
    }
    return out;
}

std::string TCWebViewLoadJs::storageScript(std::string_view storageKey, std::string_view value)
{
    // document.domain is set to the host first, and the empty catch swallows any exception from
    // that or from the storage write.
    return std::string("if(!!window.localStorage){try{document.domain=")
        + scriptStringLiteral(TCOSDKEndpoints::kOrchardHost) + ";localStorage[" + scriptStringLiteral(storageKey)
        + "] = encodeURIComponent(" + scriptStringLiteral(value) + ");}catch(e){}}";
}

void TCWebViewLoadJs::loadJS(const std::optional<std::string>& appId, const std::optional<std::string>& openId,
    const std::optional<std::string>& key)
{
    if (!appId || !openId || !key)
        return;
    appId_ = appId;
    openId_ = openId;
    key_ = key;
    // A view from an earlier call that has not finished is removed and loses its delegate, so its
    // late events never reach this instance.
    dropWebView();
    webView_ = platform::UIWebView::create(platform::CGRectZero);
    webView_->setDelegate(weak_from_this());
    webView_->loadRequest(platform::NSURLRequest::requestWithURL(
        platform::NSURL::URLWithString(std::string("http://") + TCOSDKEndpoints::kOrchardHost + "/")));
    const auto window = platform::UIApplication::sharedApplication()->keyWindow();
    const auto root = window ? window->rootViewController() : nullptr;
    // Without a key window or a root controller, the view is made and loads but is not added to
    // any view.
    if (root)
        root->view()->addSubview(webView_);
}

void TCWebViewLoadJs::evaluateStorage()
{
    if (!webView_ || !appId_ || !openId_ || !key_)
        return;
    // Example: open id "o1" and application id "a2" give the storage key "o1_a2".
    webView_->stringByEvaluatingJavaScriptFromString(storageScript(*openId_ + "_" + *appId_, *key_));
}

bool TCWebViewLoadJs::webViewShouldStartLoadWithRequest(const std::shared_ptr<platform::UIWebView>& /*webView*/,
    const std::shared_ptr<platform::NSURLRequest>& request, platform::UIWebViewNavigationType /*type*/)
{
    const auto url = request ? request->URL() : nullptr;
    // This runs for every request to the host, and no load is ever blocked, since the answer is
    // always true.
    if (url && url->host() == std::optional<std::string>(TCOSDKEndpoints::kOrchardHost))
        evaluateStorage();
    return true;
}

void TCWebViewLoadJs::webViewDidFinishLoad(const std::shared_ptr<platform::UIWebView>& /*webView*/)
{
    // Below system version 5, the storage is written once more after the page has finished.
    if (!platform::UIDevice::currentDevice().systemVersionIsAtLeast(5))
        evaluateStorage();
    dropWebView();
}

void TCWebViewLoadJs::webViewDidFailLoadWithError(const std::shared_ptr<platform::UIWebView>& /*webView*/,
    const platform::NSError& /*error*/)
{
    dropWebView();
}

void TCWebViewLoadJs::dropWebView()
{
    if (!webView_)
        return;
    // The web view calls its delegate with itself in hand; it is only dropped here, never
    // destroyed while that call runs, since the caller holds it.
    webView_->removeFromSuperview();
    webView_->setDelegate({});
    webView_.reset();
}
