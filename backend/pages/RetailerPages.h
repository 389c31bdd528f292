#pragma once

// The retailer's own web pages that the application opens in its web views, signed in through a
// jump key. The account service's jump-token answer names "/mobile/jump" here; the application
// loads it as "<that>?kpmpkey=<jump key>&to=<page>" with the page address percent-escaped (an
// unescaped one is taken as the whole rest of the query). Pages:
//
//   /mobile/jump              302 to `to` with "kpmpkey=<key>" added to its query, when the key is
//                             live and was issued for `to`: the page opens on its own host
//   /credit, /wallet,         the page itself, when opened with a live key issued for it (the
//   /recharge, /goods/<id>,   credit page is opened as "<credit address>&kpmpkey=<key>", without
//   /chongzhi/index.action,   `to`); with `to` as well, `to` must be the key's page. The recharge
//   /user/allOrders.action    action is the recharge site's page, the order list the user centre's
//   /m/item/<id>.html         (the item-page site, `kItemPagesBase`) a good's page, signed in as
//                             the pages above: picture, name, price, discount, description,
//                             linking "立即购买" to the order site's /norder/order.action?wareId=<id>
//                             (with the page's key), and a "tel:" and a "mailto:" link
//   /union/click?wareId=<id>  (the affiliate site) 302 to the good's item page, without a key
//   /norder/order.action?wareId=<id>   (the order site, `kOrderPagesBase`) the order form,
//                             linking "提交订单" to /norder/submit.action?wareId=<id>; the
//   /norder/submit.action?wareId=<id>  order site keeps its own session, so neither asks for a
//                             key; a live one passed on from the item page names the buyer, whose
//                             cooperation point is the delivery address
//   /m/findpwd, /m/bindphone  public pages of the lock and risk answers
//   /active/download/download.html  the shopping application's public download page
//
// The simulator sends the application's page hosts (the rural-finance, finance, promotion,
// recharge and user-centre sites, the affiliate clicks, item pages and order pages) here.
//
// A page opened without a key, with a key that is unknown, expired, of another pin or
// application, or for another page, is the "not signed in" page (HTTP 200, title "未登录"), as
// the retailer's site answers a browser. Pages are small HTML documents whose title names them
// and whose body names the signed-in promoter and shows the page's content (RetailerContent.h).

#include "backend/core/ServiceHost.h"
#include "backend/pages/RetailerContent.h"

#include <memory>
#include <optional>
#include <string>

namespace backend {

class AccountSessions;
struct BackendContext;

class RetailerPages {
public:
    RetailerPages(std::shared_ptr<BackendContext> context, std::shared_ptr<AccountSessions> sessions)
        : context_(std::move(context))
        , sessions_(std::move(sessions))
    {
    }

    void install(ServiceHost& host) const;

    struct Query {
        std::optional<std::string> kpmpkey;
        std::optional<std::string> to;
    };
    // Reads `kpmpkey` and `to` from a raw query; `to` runs to the end of the query, and is
    // percent-decoded only when it arrived escaped.
    static Query parseQuery(const std::string& rawQuery);
    // The title of the page at an address or path.
    static std::string titleFor(const std::string& address);

    static constexpr char kNotSignedInTitle[] = "未登录";
    // The session cookie the signed-in credit page sets.
    static constexpr char kCreditCookieName[] = "creditSession";
    static constexpr char kJumpPath[] = "/mobile/jump";
    static constexpr char kRechargeActionPath[] = "/chongzhi/index.action";
    static constexpr char kOrderListPath[] = "/user/allOrders.action";
    static constexpr char kDownloadPath[] = "/active/download/download.html";
    // The retailer's item-page and order sites, as the application's configuration names them.
    static constexpr char kItemPagesBase[] = "http://item.fieldlark.test";
    static constexpr char kOrderPagesBase[] = "http://order.fieldlark.test";
    static constexpr char kItemPathPrefix[] = "/m/item/";
    static constexpr char kAffiliateClickPath[] = "/union/click";
    static constexpr char kOrderPath[] = "/norder/order.action";
    static constexpr char kSubmitPath[] = "/norder/submit.action";
    // A good's item page on the item-page site.
    static std::string itemPageAddress(const std::string& wareId);

private:
    HttpReply page(ServiceCall& call, bool isJump) const;
    static HttpReply affiliateClick(ServiceCall& call);
    HttpReply orderPage(ServiceCall& call, bool submitted) const;
    RetailerContent::Reader readerOf(int64_t accountId, const std::string& displayName) const;

    std::shared_ptr<BackendContext> context_;
    std::shared_ptr<AccountSessions> sessions_;
};

} // namespace backend
