/*
 * Builds the strings and views that the in-app web screens share. `tokenText` wraps a target
 * address in the JSON text used to request a jump token. `loadAddress` turns the returned key and
 * the target into the address to load. The remaining helpers set the user agent once, create the
 * web view and the loading indicator, and change the screen title and the indicator as a load
 * moves through its states.
 */
#include "modules/promoter/web/WebPageJump.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/phone/UIWebView.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIViewController.h"

namespace WebPageJump {

std::optional<std::string> tokenText(const std::optional<std::string>& target)
{
    if (!target)
        return std::nullopt;
    // The JSON encoder quotes and escapes the target. For example, a"b becomes "a\"b". Non-ASCII
    // text is kept as it is, and invalid UTF-8 is replaced instead of throwing.
    const std::string quoted = nlohmann::json(*target).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The spacing inside this literal is sent exactly as written.
    return "{\"action\":\"to\",\"to\":" + quoted + ",  \"app\" : \"FieldlarkManager\"}";
}

std::string loadAddress(const std::string& url, const std::string& key, const std::string& target)
{
    // A query value keeps letters, digits and the unreserved marks; everything else is escaped.
    const platform::NSCharacterSet valueCharacters = platform::NSCharacterSet::characterSetWithCharactersInString(
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~");
    // If encoding fails, the "to" value is empty.
    const std::string escaped
        = platform::NSString::stringByAddingPercentEncodingWithAllowedCharacters(target, valueCharacters).value_or("");
    return url + "?kpmpkey=" + key + "&to=" + escaped;
}

void registerUserAgent()
{
    // A zero-sized web view is created only to read the system's own agent string, and it is
    // discarded afterwards.
    const auto probe = platform::UIWebView::create(platform::CGRectZero);
    const std::string agent = probe->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
    const std::string value = agent.starts_with(userAgentPrefix) ? agent : std::string(userAgentPrefix) + " " + agent;
    platform::NSUserDefaults::standardUserDefaults()->registerDefaults(
        { { "UserAgent", value }, { "User-Agent", value } });
}

std::shared_ptr<platform::UIWebView> addWebView(const std::shared_ptr<platform::UIView>& container)
{
    // The view starts with the container's bounds, and the autoresizing mask keeps it filling the
    // container.
    auto webView = platform::UIWebView::create(container->bounds());
    webView->setAutoresizingMask(
        platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    webView->setScalesPageToFit(true);
    container->addSubview(webView);
    return webView;
}

std::shared_ptr<platform::UIActivityIndicatorView> addIndicator(const std::shared_ptr<platform::UIView>& container)
{
    auto indicator = platform::UIActivityIndicatorView::create(platform::UIActivityIndicatorViewStyleGray);
    indicator->setFrame({ 0, 0, 40, 40 });
    const platform::CGRect bounds = container->bounds();
    // The centre comes from the container's bounds at creation; the indicator has no resizing
    // mask, so it does not follow a later resize.
    indicator->setCenter({ bounds.origin.x + bounds.size.width / 2, bounds.origin.y + bounds.size.height / 2 });
    // A radius of 20 on the 40-point square makes the indicator round.
    indicator->layer().setCornerRadius(20);
    indicator->layer().setMasksToBounds(true);
    indicator->setHidden(true);
    container->addSubview(indicator);
    return indicator;
}

void showIndicator(const std::shared_ptr<platform::UIActivityIndicatorView>& indicator, bool loading)
{
    // A null indicator is ignored, so a screen without one can still update its title.
    if (!indicator)
        return;
    if (loading) {
        indicator->setHidden(false);
        indicator->startAnimating();
    } else {
        indicator->stopAnimating();
        indicator->setHidden(true);
    }
}

void showLoadState(platform::UIViewController& screen,
    const std::shared_ptr<platform::UIActivityIndicatorView>& indicator,
    const std::shared_ptr<platform::UIWebView>& webView, LoadState state)
{
    switch (state) {
    case LoadState::Started:
        screen.setTitle(std::string("加载中..."));
        break;
    case LoadState::Finished:
        // The title is read from the loaded page; without a web view it is empty.
        screen.setTitle(webView ? webView->stringByEvaluatingJavaScriptFromString("document.title") : std::string());
        break;
    case LoadState::Failed:
        screen.setTitle(std::string("加载失败"));
        break;
    }
    // The indicator spins only in the Started state; Finished and Failed both hide it.
    showIndicator(indicator, state == LoadState::Started);
}

} // namespace WebPageJump
