// ZDWebViewKit: the script bridge and the bar buttons pages bind scripts to.
#include "src/ZodoruzOpenApi_IOS/ZDWebViewKit.h"

#include <algorithm>
#include <map>

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "src/ZodoruzOpenApi_IOS/TCWebNavigationController.h"

namespace {

// The path of a bridge address as written (escapes kept), so that an escaped "/" stays inside
// its component.
std::string rawPath(const std::string& address)
{
    // Finds the "://" that ends the scheme; an address without one has an empty path, so every
    // operation sees zero arguments.
    const auto authority = address.find("://");
    if (authority == std::string::npos)
        return {};
    const auto start = address.find('/', authority + 3);
    if (start == std::string::npos)
        return {};
    // The path stops before any query or fragment, so "/a/b?x" gives "/a/b" and "?" or "#" never
    // reaches an argument.
    const auto end = address.find_first_of("?#", start);
    if (end != std::string::npos && end < start)
        return {};
    return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The components after the leading "/", each unescaped as UTF-8; nothing when one does not decode.
std::optional<std::vector<std::optional<std::string>>> bridgeArguments(const std::string& path)
{
    std::vector<std::optional<std::string>> arguments;
    if (path.size() <= 1)
        return arguments;
    std::size_t start = 1;
    while (true) {
        // Splitting happens on the raw text before unescaping, so a "%2F" inside a component stays
        // a "/" within that argument instead of starting a new one.
        const auto slash = path.find('/', start);
        const auto piece = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        auto decoded = platform::NSString::stringByRemovingPercentEncoding(piece);
        // One component that is not valid percent-encoded UTF-8 rejects the whole call, not just
        // that argument.
        if (!decoded)
            return std::nullopt;
        arguments.push_back(std::move(decoded));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // A trailing "/" ends the path; it is no argument of its own.
    if (!arguments.empty() && arguments.back() && arguments.back()->empty() && path.back() == '/')
        arguments.pop_back();
    // An empty path or a lone "/" gives zero arguments; "/a//b/" splits into "a", "", "b", "" and
    // returns "a", "", "b", keeping the empty middle component.
    return arguments;
}

const std::optional<std::string>& argument(const std::vector<std::optional<std::string>>& arguments, std::size_t index)
{
    // The empty value is static so the returned reference stays valid past the end; a page that
    // sends fewer components than an operation takes gets the missing ones as absent.
    static const std::optional<std::string> none;
    return index < arguments.size() ? arguments[index] : none;
}

} // namespace

std::optional<ZDWebViewKit::BridgeOperation> ZDWebViewKit::bridgeOperation(const std::string& selector) const
{
    // Pages may reach the bar and the close operations only: a page is content from the network,
    // and the kit's other operations (closing the window without the close report, loading
    // another address, moving windows) are not its to call.
    using Arguments = std::vector<std::optional<std::string>>;
    // Built once and shared by all kits; the number in each entry is the most components a page
    // may send for that selector.
    static const std::map<std::string, BridgeOperation> operations = {
        { "setLeftNavigationBarButton:bindingJS:",
            { 2,
                [](ZDWebViewKit& kit, const Arguments& a) {
                    kit.setLeftNavigationBarButton(argument(a, 0), argument(a, 1));
                } } },
        { "setRightNavigationBarButton:bindingJS:",
            { 2,
                [](ZDWebViewKit& kit, const Arguments& a) {
                    kit.setRightNavigationBarButton(argument(a, 0), argument(a, 1));
                } } },
        { "setNavigationTitle:",
            { 1, [](ZDWebViewKit& kit, const Arguments& a) { kit.setNavigationTitle(argument(a, 0)); } } },
        { "setNavigationBarHidden:animated:",
            { 2,
                [](ZDWebViewKit& kit, const Arguments& a) {
                    kit.setNavigationBarHidden(argument(a, 0), argument(a, 1));
                } } },
        { "doClose", { 0, [](ZDWebViewKit& kit, const Arguments&) { kit.doClose(); } } },
        { "doCloseWithNotAnimation",
            { 0, [](ZDWebViewKit& kit, const Arguments&) { kit.doCloseWithNotAnimation(); } } },
    };
    const auto found = operations.find(selector);
    if (found == operations.end())
        return std::nullopt;
    // The caller gets a copy of the entry; an unknown selector gives nothing, and
    // performBridgeCall logs and drops the call.
    return found->second;
}

void ZDWebViewKit::performBridgeCall(const platform::NSURL& url)
{
    std::string selector = url.host().value_or("");
    std::replace(selector.begin(), selector.end(), '-', ':');
    const auto operation = bridgeOperation(selector);
    if (!operation) {
        platform::NSLog("ZDWebViewKit: no operation %@", selector);
        return;
    }
    const auto arguments = bridgeArguments(rawPath(url.absoluteString()));
    // More components than the operation takes is not a call this kit offers: the page is
    // talking to something else, and guessing which arguments it meant could do harm.
    if (!arguments || arguments->size() > operation->arguments) {
        platform::NSLog("ZDWebViewKit: bad arguments for %@", selector);
        return;
    }
    // Holds the kit for the length of the call: the close operations can tear the window down,
    // which drops the on-screen list's reference, possibly the last one.
    const auto self = shared_from_this();
    operation->call(*this, *arguments);
}

void ZDWebViewKit::setLeftNavigationBarButton(const std::optional<std::string>& title,
    const std::optional<std::string>& bindingJS)
{
    // Without a page controller there is no navigation item, and the call does nothing; the title
    // and bar-hidden setters behave the same way.
    if (const auto item = navigationItem())
        item->setLeftBarButtonItem(createNavigationBarButton(title, bindingJS));
}

void ZDWebViewKit::setRightNavigationBarButton(const std::optional<std::string>& title,
    const std::optional<std::string>& bindingJS)
{
    if (const auto item = navigationItem())
        item->setRightBarButtonItem(createNavigationBarButton(title, bindingJS));
}

void ZDWebViewKit::setNavigationTitle(const std::optional<std::string>& title)
{
    if (const auto item = navigationItem())
        item->setTitle(title);
}

void ZDWebViewKit::setNavigationBarHidden(const std::optional<std::string>& hidden,
    const std::optional<std::string>& animated)
{
    if (const auto navigation = navigationController())
        navigation->setNavigationBarHidden(platform::NSString::boolValue(hidden.value_or("")),
            platform::NSString::boolValue(animated.value_or("")));
}

std::shared_ptr<platform::UIBarButtonItem> ZDWebViewKit::createNavigationBarButton(const std::optional<std::string>&
                                                                                       title,
    const std::optional<std::string>& bindingJS)
{
    // The action holds the kit only weakly and carries its own copy of the script, so a button
    // left on the bar does not keep the kit alive.
    auto action = platform::bindWeak(weak_from_this(),
        [bindingJS](ZDWebViewKit& kit, const std::shared_ptr<platform::UIBarButtonItem>&) {
            kit.onClickBarButton(bindingJS);
        });
    // Only the exact titles "取消" and "完成" pick system items; an absent title matches neither and
    // becomes a bordered button with no title.
    if (title == std::optional<std::string>("取消"))
        return platform::UIBarButtonItem::createWithBarButtonSystemItem(platform::UIBarButtonSystemItemCancel,
            std::move(action));
    if (title == std::optional<std::string>("完成"))
        return platform::UIBarButtonItem::createWithBarButtonSystemItem(platform::UIBarButtonSystemItemDone,
            std::move(action));
    return platform::UIBarButtonItem::createWithTitle(title, platform::UIBarButtonItemStyleBordered, std::move(action));
}

void ZDWebViewKit::onClickBarButton(const std::optional<std::string>& bindingJS)
{
    // The script's result is discarded; nothing runs when no script was bound or the page
    // controller or its web view is gone.
    if (!bindingJS || !webViewController_ || !webViewController_->webview())
        return;
    webViewController_->webview()->stringByEvaluatingJavaScriptFromString(*bindingJS);
}
