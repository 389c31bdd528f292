#pragma once

// What the home page's tiles and the more page's tiles open alike: a screen pushed with the bottom
// bar hidden, a retailer's page in the general web page or the wallet page, the retailer's
// shopping application and the recharge page. Each takes the opening screen; the click events
// name its page (`curPage`, "home" or "gengduo").
//
// Main thread only.

#include <memory>
#include <string>

class HotModel;

namespace platform {
class UIImage;
class UIViewController;
}

namespace HomeEntries {

// Pushes `screen`, animated, on `from`'s navigation controller, with the bottom bar hidden while it
// shows; nothing when `from` is on no navigation stack.
void pushHidingBottomBar(const platform::UIViewController& from,
    const std::shared_ptr<platform::UIViewController>& screen);
// A `PublicWebViewVC` for the address, nothing else set on it.
void goWebViewPageWithUrl(const platform::UIViewController& from, const std::string& url);
// A hot good's page, its share button shown, sharing "热卖商品" with the good's name, addresses and
// `shown` (the picture on screen, when there is one).
void goWebViewWithHotGood(const platform::UIViewController& from, const HotModel& model,
    std::shared_ptr<const platform::UIImage> shown);
// An `ExchequerWebViewVC` for the address.
void goExchequerWebViewWith(const platform::UIViewController& from, const std::string& url);
// The mall tile: its click (toPage the download page), then the shopping application when the
// phone can open it, else the download page in the system browser when that can be opened, else
// nothing. The click goes out whatever opens.
void toQHapp(const platform::UIViewController& from, const std::string& curPage);
// The credit tile: the credit page, then its click from `curPage`.
void toCredit(const platform::UIViewController& from, const std::string& curPage);
// The wallet tile: the wallet page, then its click from `curPage`.
void toWallet(const platform::UIViewController& from, const std::string& curPage);
// The recharge tile: its click, then the recharge page.
void toRecharge(const platform::UIViewController& from, const std::string& curPage);

} // namespace HomeEntries
