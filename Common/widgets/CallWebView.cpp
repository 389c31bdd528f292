/*
 * Wraps a hidden inner web view and starts a call by loading a tel address built from a filtered
 * number. telephoneAddressForNumber does the filtering, and callTelephoneWithNumber loads its
 * result.
 */
#include "Common/widgets/CallWebView.h"

#include "platform/net/NSURL.h"
#include "platform/net/NSURLRequest.h"

std::shared_ptr<CallWebView> CallWebView::create()
{
    std::shared_ptr<CallWebView> view(new CallWebView());
    view->initWithFrame(platform::CGRectZero);
    view->setAlpha(0);
    view->setFrame({ 0, 0, -1, -1 });
    view->setBackgroundColor(platform::UIColor::clearColor());
    view->callWebView_ = platform::UIWebView::create(view->bounds());
    view->addSubview(view->callWebView_);
    return view;
}

std::optional<std::string> CallWebView::telephoneAddressForNumber(const std::string& number)
{
    std::string dialled;
    for (const char c : number) {
        if (c == ' ' || c == '-' || c == '(' || c == ')' || c == '.')
            continue;
        if ((c >= '0' && c <= '9') || c == '+' || c == '*')
            dialled += c;
        else if (c == '#')
            dialled += "%23";
        else
            return std::nullopt;
    }
    if (dialled.empty())
        return std::nullopt;
    return "tel://" + dialled;
}

bool CallWebView::callTelephoneWithNumber(const std::string& number)
{
    const auto address = telephoneAddressForNumber(number);
    if (!address)
        return false;
    const auto url = platform::NSURL::URLWithString(*address);
    // A string the URL parser rejects also returns false and loads nothing.
    if (!url)
        return false;
    callWebView_->loadRequest(platform::NSURLRequest::requestWithURL(url));
    return true;
}
