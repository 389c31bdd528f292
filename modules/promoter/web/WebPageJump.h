#pragma once

// What the two in-app web screens share: the jump-token request text, the address a jump key
// opens, the application's user agent, and the web view a screen's view holds.
//
//   service->requestJumpToken(WebPageJump::tokenText(target));
//   ...
//   webView->loadRequest(... WebPageJump::loadAddress(url, key, target) ...);

#include <memory>
#include <optional>
#include <string>

namespace platform {
class UIActivityIndicatorView;
class UIView;
class UIViewController;
class UIWebView;
}

namespace WebPageJump {

// The agent's prefix the retailer's pages recognise the application by.
inline constexpr char userAgentPrefix[] = "qhapp;ios;";

// {"action":"to","to":"<target>",  "app" : "FieldlarkManager"}, the target JSON-escaped so that a
// quote or a backslash in it cannot end the text early. Nothing for an absent target.
std::optional<std::string> tokenText(const std::optional<std::string>& target);

// "<url>?kpmpkey=<key>&to=<target>", the target percent-escaped as one query value, so its own
// query and fragment stay part of it.
std::string loadAddress(const std::string& url, const std::string& key, const std::string& target);

// Registers "qhapp;ios; <system agent>" as the web views' agent, under "UserAgent" and
// "User-Agent"; an agent that already carries the prefix is kept as it is, so the prefix never
// doubles however many pages open.
void registerUserAgent();

// A web view filling `container`, resizing with it.
std::shared_ptr<platform::UIWebView> addWebView(const std::shared_ptr<platform::UIView>& container);

// The loading indicator: 40 × 40, grey, round, centred in `container`, hidden while idle.
std::shared_ptr<platform::UIActivityIndicatorView> addIndicator(const std::shared_ptr<platform::UIView>& container);
// Shows and spins the indicator, or stops and hides it.
void showIndicator(const std::shared_ptr<platform::UIActivityIndicatorView>& indicator, bool loading);

// What a web screen shows of its page's load: "加载中..." with the indicator spinning while it
// loads, then the page's document title, or "加载失败", with the indicator hidden.
enum class LoadState { Started, Finished, Failed };
void showLoadState(platform::UIViewController& screen,
    const std::shared_ptr<platform::UIActivityIndicatorView>& indicator,
    const std::shared_ptr<platform::UIWebView>& webView, LoadState state);

} // namespace WebPageJump
