#pragma once

// The application's configuration: where each of the retailer's services and web pages is
// reached, and the ids under which the application is known to the Natter, KW and analytics
// libraries.
//
// The ids and the analytics key are compiled in. The hosts are compiled in too, as names that the
// simulated phone's host map sends to the back-end, and can be overridden, so the simulator and
// the tests can point them at a fieldlark-backend on loopback ports. Overrides, later ones
// winning:
//   1. the file "fieldlark-config.json" in the current device's directory;
//   2. the JSON file named by the environment variable FIELDLARK_CONFIG;
//   3. the environment variables FIELDLARK_DELIVERY_URL, FIELDLARK_GATEWAY_URL,
//      FIELDLARK_FIELD_TOOLS_URL, FIELDLARK_FIELD_TOOLS_DEVELOP_URL, FIELDLARK_UPDATE_URL,
//      FIELDLARK_UPDATE_MANIFEST_URL, FIELDLARK_PROMOTION_URL, FIELDLARK_RECHARGE_URL,
//      FIELDLARK_USER_CENTER_URL, FIELDLARK_AFFILIATE_CLICK_URL, FIELDLARK_ITEM_PAGE_URL,
//      FIELDLARK_ORDER_URL, FIELDLARK_PUSH_HOST ("host:port"), FIELDLARK_CREDIT_PAGE_URL and
//      FIELDLARK_WALLET_PAGE_URL.
// A file holds {"hosts": {"delivery": "http://127.0.0.1:18080", "gateway": ..., "fieldTools": ...,
// "fieldToolsDevelop": ..., "update": ..., "updateManifest": "https://127.0.0.1:18443",
// "promotion": ..., "recharge": ..., "userCenter": ..., "affiliateClick": ..., "itemPage": ...,
// "order": ..., "push": "127.0.0.1:2000"}, "pages":
// {"credit": "http://127.0.0.1:18086/credit?from=app", "wallet": "http://127.0.0.1:18086/wallet"}};
// any subset. A host that is not an http(s) address without path (or, for "push", not
// "host:port"), and a page that is not an http(s) address (the credit page also needs a query,
// since the jump key is appended to it with "&"), is ignored with a log line: a broken file never
// breaks the application.
//
// A file may also hold {"developer": {"deliveryAndPickup": true}}: the delivery and pickup feature,
// off unless a file switches it on (a later file's boolean wins; any other value is ignored with a
// log line).
//
// The retailer's web pages: the credit and wallet pages are whole addresses; the download,
// recharge and order-list pages are fixed paths on the promotion, recharge and user-centre sites.
//
//   auto config = ServiceConfig::current();
//   auto url = config.baseURL(ServiceConfig::Role::Delivery) + "/pzt/index";
//   auto recharge = config.pageURL(ServiceConfig::Page::Recharge);
//
// Thread-safe. `current` reads the files at every call and builds the configuration again only
// when a source changed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class ServiceConfig {
public:
    enum class Role {
        // Form calls, notices, bar codes and the push acknowledgement.
        Delivery,
        // The service gateway.
        Gateway,
        // Feedback and crash reports.
        FieldTools,
        // The private develop server that takes crash reports in develop mode.
        FieldToolsDevelop,
        // The update check (plain HTTP).
        Update,
        // The install manifest (HTTPS).
        UpdateManifest,
        // The mobile promotion site (the shopping application's download page).
        Promotion,
        // The mobile recharge site.
        Recharge,
        // The mobile user-centre site (the order list).
        UserCenter,
        // The affiliate-click site: its addresses load without a jump token and redirect to an
        // item page.
        AffiliateClick,
        // The mobile item-page site: its pages may offer sharing.
        ItemPage,
        // The order pages the item pages link to.
        Order,
    };

    enum class Page {
        // The rural-finance site's credit page; its address carries a query.
        Credit,
        // The finance site's wallet page.
        Wallet,
        // The shopping application's download page.
        Download,
        Recharge,
        OrderList,
    };

    static constexpr char downloadPagePath[] = "/active/download/download.html";
    static constexpr char rechargePagePath[] = "/chongzhi/index.action";
    static constexpr char orderListPagePath[] = "/user/allOrders.action";
    // The retailer's shopping application answers this address.
    static constexpr char shoppingApplicationURL[] = "openApp.qhMobile:";

    // The Natter application id ("nt" and 16 hexadecimal digits).
    static constexpr char natterAppID[] = "nt5f3a9c0e1b7d2468";
    // The KW application id (ten decimal digits).
    static constexpr char kwAppID[] = "1104862731";
    // The analytics key (two letters, four digits, "_", six digits).
    static constexpr char analyticsKey[] = "HL0731_201506";

    static constexpr char configFileName[] = "fieldlark-config.json";
    // The section and key of the delivery and pickup switch in a configuration file.
    static constexpr char developerSection[] = "developer";
    static constexpr char deliveryAndPickupKey[] = "deliveryAndPickup";

    // The compiled-in configuration with the overrides applied.
    static ServiceConfig current();
    // The compiled-in configuration alone.
    static ServiceConfig defaults();

    // Scheme, host and port, without a trailing "/".
    const std::string& baseURL(Role role) const;
    // The whole address of a page.
    std::string pageURL(Page page) const;
    // The host (and port, when not the scheme's own) of a role's base URL: "union.fieldlark.test".
    std::string hostOf(Role role) const;
    const std::string& pushHost() const { return pushHost_; }
    // Whether the delivery and pickup screens, stores and push client are switched on: the
    // developer setting "deliveryAndPickup" of a configuration file; off without one.
    bool isDeliveryAndPickupEnabled() const { return deliveryAndPickup_; }
    void setDeliveryAndPickupEnabled(bool enabled) { deliveryAndPickup_ = enabled; }
    uint16_t pushPort() const { return pushPort_; }

    // Applies the "hosts" object of a configuration; answers how many values it took.
    int applyOverrides(const nlohmann::json& configuration, std::string_view source);
    // Overrides the base URL of one role; false (and nothing changed) for an unusable value.
    bool setBaseURL(Role role, std::string_view url);
    bool setPushAddress(std::string_view hostAndPort);
    // Overrides the address of the credit or wallet page (the others follow their sites' hosts);
    // false (and nothing changed) for an unusable value or another page.
    bool setPageURL(Page page, std::string_view url);

    static std::string_view roleName(Role role);

private:
    ServiceConfig();
    std::string& slot(Role role);

    std::string delivery_;
    std::string gateway_;
    std::string fieldTools_;
    std::string fieldToolsDevelop_;
    std::string update_;
    std::string updateManifest_;
    std::string promotion_;
    std::string recharge_;
    std::string userCenter_;
    std::string affiliateClick_;
    std::string itemPage_;
    std::string order_;
    std::string creditPage_;
    std::string walletPage_;
    std::string pushHost_;
    uint16_t pushPort_ = 2000;
    bool deliveryAndPickup_ = false;
};
