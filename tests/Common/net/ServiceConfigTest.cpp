/*
 * Tests ServiceConfig::current, which yields base addresses, the push host and port, page
 * addresses and a developer switch. The values come from compiled-in defaults, from a JSON file in
 * the current device's folder, from a file named by FIELDLARK_CONFIG and from per-host FIELDLARK_
 * environment variables. Each test gets a new Device in a temporary folder with every listed
 * variable cleared. Files and variables are changed between current() calls and each call reflects
 * the change. A single environment variable beats the FIELDLARK_CONFIG file, which beats the
 * device file, which beats the compiled-in value, and an unusable value at any level is passed
 * over.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Common/net/ServiceConfig.h"
#include "platform/device/Device.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using Role = ServiceConfig::Role;

// A device of its own with no environment overrides; the configuration file is written per case.
class ServiceConfigTest : public ::testing::Test {
protected:
    // Clearing first keeps values from the shell that runs the tests out of every case.
    void SetUp() override
    {
        for (const char* name : kEnvironment)
            ::unsetenv(name);
        // Each test's device lives in its own temporary folder, so no device file exists until a
        // test writes one.
        auto device = platform::Device::create(folder.path() / "device");
        ASSERT_TRUE(device.hasValue());
        platform::Device::setCurrent(device.value());
    }

    // Clears the variables again and unsets the current device, so a later test cannot read this
    // folder.
    void TearDown() override
    {
        for (const char* name : kEnvironment)
            ::unsetenv(name);
        platform::Device::setCurrent(nullptr);
    }

    void writeDeviceFile(const std::string& text)
    {
        // The stream is a temporary, so the text is flushed and the file closed at the end of the
        // statement, before current() reads it.
        std::filesystem::remove(deviceFile());
        std::ofstream(deviceFile()) << text;
    }

    // The device's configuration file lives in its folder under ServiceConfig::configFileName.
    std::filesystem::path deviceFile() const { return folder.path() / "device" / ServiceConfig::configFileName; }

    // Every variable the configuration may read, cleared before and after each test.
    static constexpr const char* kEnvironment[] = { "FIELDLARK_CONFIG", "FIELDLARK_DELIVERY_URL",
        "FIELDLARK_GATEWAY_URL", "FIELDLARK_FIELD_TOOLS_URL", "FIELDLARK_UPDATE_URL", "FIELDLARK_UPDATE_MANIFEST_URL",
        "FIELDLARK_PUSH_HOST", "FIELDLARK_PROMOTION_URL", "FIELDLARK_RECHARGE_URL", "FIELDLARK_USER_CENTER_URL",
        "FIELDLARK_CREDIT_PAGE_URL", "FIELDLARK_WALLET_PAGE_URL", "FIELDLARK_AFFILIATE_CLICK_URL",
        "FIELDLARK_ITEM_PAGE_URL", "FIELDLARK_ORDER_URL" };

    TemporaryDirectory folder;
};

} // namespace

TEST_F(ServiceConfigTest, TheCompiledInValuesHaveTheirForms)
{
    const auto config = ServiceConfig::current();
    EXPECT_EQ(config.baseURL(Role::Delivery), "http://delivery.fieldlark.test");
    // rfind with a start position of 0 matches only at the beginning, so this is a prefix check.
    EXPECT_EQ(config.baseURL(Role::UpdateManifest).rfind("https://", 0), 0u);
    EXPECT_EQ(config.pushPort(), 2000);

    // Only the shapes of these identifiers are checked, not their values: "nt" followed by 16
    // lower-case hex digits, ten digits, and 13 characters made of two letters, four digits, an
    // underscore and six digits.
    const std::string natter = ServiceConfig::natterAppID;
    EXPECT_EQ(natter.size(), 18u);
    EXPECT_EQ(natter.substr(0, 2), "nt");
    EXPECT_EQ(natter.find_first_not_of("0123456789abcdef", 2), std::string::npos);
    const std::string kw = ServiceConfig::kwAppID;
    EXPECT_EQ(kw.size(), 10u);
    EXPECT_EQ(kw.find_first_not_of("0123456789"), std::string::npos);
    const std::string key = ServiceConfig::analyticsKey;
    ASSERT_EQ(key.size(), 13u);
    EXPECT_TRUE(std::isalpha(key[0]) && std::isalpha(key[1]));
    EXPECT_EQ(key.substr(2, 4).find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(key[6], '_');
    EXPECT_EQ(key.substr(7).find_first_not_of("0123456789"), std::string::npos);
}

TEST_F(ServiceConfigTest, TheDeviceFileOverridesTheHostsItNamesAndIgnoresUnusableValues)
{
    struct Case {
        const char* name;
        std::string file;
        std::string delivery;
        std::string update;
        std::string pushHost;
        uint16_t pushPort;
    };
    const std::string delivery = "http://delivery.fieldlark.test";
    const std::string update = "http://update.fieldlark.test";
    // A trailing slash is dropped (":18080/" becomes ":18080"), and a push value "host:port" is
    // split into its two parts. A port of 99999 (above 65535), an ftp scheme, a host with a path
    // and a number are each ignored. A bad value does not stop a good sibling, as "one good one
    // bad" shows.
    const Case cases[] = {
        { "no file", "", delivery, update, "push.fieldlark.test", 2000 },
        { "two hosts", R"({"hosts":{"delivery":"http://127.0.0.1:18080/","update":"http://127.0.0.1:18083"}})",
            "http://127.0.0.1:18080", "http://127.0.0.1:18083", "push.fieldlark.test", 2000 },
        { "push address", R"({"hosts":{"push":"127.0.0.1:23000"}})", delivery, update, "127.0.0.1", 23000 },
        { "not JSON", "{hosts", delivery, update, "push.fieldlark.test", 2000 },
        { "a list", R"([1,2])", delivery, update, "push.fieldlark.test", 2000 },
        { "hosts not an object", R"({"hosts":"http://x"})", delivery, update, "push.fieldlark.test", 2000 },
        { "wrong types and forms",
            R"({"hosts":{"delivery":42,"update":"ftp://127.0.0.1","push":"127.0.0.1:99999","gateway":"http://h/path"}})",
            delivery, update, "push.fieldlark.test", 2000 },
        { "one good one bad", R"({"hosts":{"delivery":"no address","update":"https://u.example:8443"}})", delivery,
            "https://u.example:8443", "push.fieldlark.test", 2000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text stands for "no file", so the file is removed.
        if (c.file.empty())
            std::filesystem::remove(deviceFile());
        else
            writeDeviceFile(c.file);
        const auto config = ServiceConfig::current();
        EXPECT_EQ(config.baseURL(Role::Delivery), c.delivery);
        EXPECT_EQ(config.baseURL(Role::Update), c.update);
        // Gateway is expected at its default in every case, including the case whose value carries
        // a path.
        EXPECT_EQ(config.baseURL(Role::Gateway), "http://gateway.fieldlark.test");
        EXPECT_EQ(config.pushHost(), c.pushHost);
        EXPECT_EQ(config.pushPort(), c.pushPort);
    }
}

TEST_F(ServiceConfigTest, TheEnvironmentWinsOverTheDeviceFile)
{
    writeDeviceFile(R"({"hosts":{"delivery":"http://127.0.0.1:1","gateway":"http://127.0.0.1:2"}})");
    const auto other = folder.path() / "other.json";
    std::ofstream(other) << R"({"hosts":{"gateway":"http://127.0.0.1:3","fieldTools":"http://127.0.0.1:4"}})";
    ::setenv("FIELDLARK_CONFIG", other.c_str(), 1);
    ::setenv("FIELDLARK_FIELD_TOOLS_URL", "http://127.0.0.1:5", 1);
    ::setenv("FIELDLARK_UPDATE_URL", "not an address", 1);

    const auto config = ServiceConfig::current();
    // Delivery is named only in the device file, so that value holds. Gateway is named in both
    // files, and the FIELDLARK_CONFIG file's port 3 wins. fieldTools is in that file and in its
    // own variable, and the variable's port 5 wins. Update's variable is not an address, so it
    // falls back to the default.
    EXPECT_EQ(config.baseURL(Role::Delivery), "http://127.0.0.1:1");
    EXPECT_EQ(config.baseURL(Role::Gateway), "http://127.0.0.1:3");
    EXPECT_EQ(config.baseURL(Role::FieldTools), "http://127.0.0.1:5");
    EXPECT_EQ(config.baseURL(Role::Update), "http://update.fieldlark.test");

    // Another device reads its own file.
    auto device = platform::Device::create(folder.path() / "second");
    ASSERT_TRUE(device.hasValue());
    platform::Device::setCurrent(device.value());
    ::unsetenv("FIELDLARK_CONFIG");
    EXPECT_EQ(ServiceConfig::current().baseURL(Role::Delivery), "http://delivery.fieldlark.test");
}

// The web pages follow their sites' hosts, except the credit and wallet pages, which are whole
// addresses; the credit page keeps a query, since the jump key is appended to it with "&".
TEST_F(ServiceConfigTest, ThePageAddressesFollowTheirSitesAndTheirOwnOverrides)
{
    using Page = ServiceConfig::Page;
    struct Case {
        const char* name;
        std::string file;
        std::string credit;
        std::string wallet;
        std::string download;
        std::string recharge;
        std::string orderList;
    };
    // The compiled-in page addresses; the credit address already carries a query.
    const std::string credit = "http://rural.fieldlark.test/credit?from=fieldlark";
    const std::string wallet = "http://finance.fieldlark.test/wallet";
    const std::string download = "http://promotion.fieldlark.test/active/download/download.html";
    const std::string recharge = "http://recharge.fieldlark.test/chongzhi/index.action";
    const std::string orderList = "http://user.fieldlark.test/user/allOrders.action";
    // A site's path is appended after a trailing slash is dropped, and an https site keeps its
    // scheme. A credit page without a query and an ftp wallet are refused. A pages value that is a
    // list, and a site with a path, are both ignored. A non-text wallet is skipped while a credit
    // value in the same object still applies.
    const Case cases[] = {
        { "compiled in", "", credit, wallet, download, recharge, orderList },
        { "the sites' hosts",
            R"({"hosts":{"promotion":"http://127.0.0.1:7","recharge":"http://127.0.0.1:8/","userCenter":"https://127.0.0.1:9"}})",
            credit, wallet, "http://127.0.0.1:7/active/download/download.html",
            "http://127.0.0.1:8/chongzhi/index.action", "https://127.0.0.1:9/user/allOrders.action" },
        { "whole pages",
            R"({"pages":{"credit":"http://127.0.0.1:6/credit?a=1&b=2","wallet":"http://127.0.0.1:6/wallet"}})",
            "http://127.0.0.1:6/credit?a=1&b=2", "http://127.0.0.1:6/wallet", download, recharge, orderList },
        { "a credit page without a query, a wallet of another scheme",
            R"({"pages":{"credit":"http://127.0.0.1:6/credit","wallet":"ftp://127.0.0.1/wallet"}})", credit, wallet,
            download, recharge, orderList },
        { "pages not an object, a site with a path",
            R"({"pages":["http://x/credit?a=1"],"hosts":{"recharge":"http://127.0.0.1:8/chongzhi"}})", credit, wallet,
            download, recharge, orderList },
        { "a page that is no text", R"({"pages":{"wallet":5,"credit":"http://h/c?x=1"}})", "http://h/c?x=1", wallet,
            download, recharge, orderList },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file.empty())
            std::filesystem::remove(deviceFile());
        else
            writeDeviceFile(c.file);
        const auto config = ServiceConfig::current();
        EXPECT_EQ(config.pageURL(Page::Credit), c.credit);
        EXPECT_EQ(config.pageURL(Page::Wallet), c.wallet);
        EXPECT_EQ(config.pageURL(Page::Download), c.download);
        EXPECT_EQ(config.pageURL(Page::Recharge), c.recharge);
        EXPECT_EQ(config.pageURL(Page::OrderList), c.orderList);
        // Page and site settings never move the delivery base.
        EXPECT_EQ(config.baseURL(Role::Delivery), "http://delivery.fieldlark.test");
    }

    // Variables follow the same rules as the file: the wallet is accepted, the credit page without
    // a query is refused, and the promotion host moves the download page.
    std::filesystem::remove(deviceFile());
    ::setenv("FIELDLARK_WALLET_PAGE_URL", "http://127.0.0.1:4/wallet", 1);
    ::setenv("FIELDLARK_CREDIT_PAGE_URL", "http://127.0.0.1:4/credit", 1);
    ::setenv("FIELDLARK_PROMOTION_URL", "http://127.0.0.1:4", 1);
    const auto config = ServiceConfig::current();
    EXPECT_EQ(config.pageURL(Page::Wallet), "http://127.0.0.1:4/wallet");
    EXPECT_EQ(config.pageURL(Page::Credit), credit) << "a credit page without a query is refused";
    EXPECT_EQ(config.pageURL(Page::Download), "http://127.0.0.1:4/active/download/download.html");
    EXPECT_EQ(std::string(ServiceConfig::shoppingApplicationURL), "openApp.qhMobile:");
}

// The sites the web pages' navigation rule names: compiled in under fieldlark.test, overridable
// like the other hosts; their host names are what the rule compares page addresses with.
TEST_F(ServiceConfigTest, TheAffiliateItemAndOrderSitesAreHostsLikeTheOthers)
{
    std::filesystem::remove(deviceFile());
    const auto compiled = ServiceConfig::current();
    const struct {
        Role role;
        const char* base;
        const char* host;
    } sites[] = {
        { Role::AffiliateClick, "http://union.fieldlark.test", "union.fieldlark.test" },
        { Role::ItemPage, "http://item.fieldlark.test", "item.fieldlark.test" },
        { Role::Order, "http://order.fieldlark.test", "order.fieldlark.test" },
    };
    for (const auto& site : sites) {
        EXPECT_EQ(compiled.baseURL(site.role), site.base);
        EXPECT_EQ(compiled.hostOf(site.role), site.host);
    }

    // itemPage carries a path and is ignored; Order is overridden through its variable.
    writeDeviceFile(R"({"hosts":{"affiliateClick":"http://127.0.0.1:5","itemPage":"http://127.0.0.1:6/m"}})");
    ::setenv("FIELDLARK_ORDER_URL", "https://127.0.0.1:7", 1);
    const auto overridden = ServiceConfig::current();
    EXPECT_EQ(overridden.baseURL(Role::AffiliateClick), "http://127.0.0.1:5");
    EXPECT_EQ(overridden.hostOf(Role::AffiliateClick), "127.0.0.1:5");
    EXPECT_EQ(overridden.baseURL(Role::ItemPage), "http://item.fieldlark.test") << "a host with a path is ignored";
    EXPECT_EQ(overridden.baseURL(Role::Order), "https://127.0.0.1:7");
}

TEST_F(ServiceConfigTest, TheDeliveryAndPickupSwitchIsOnOnlyWhenAFileSaysTrue)
{
    // The new device folder has no file yet, so the switch is off.
    EXPECT_FALSE(ServiceConfig::current().isDeliveryAndPickupEnabled()) << "no file";
    const struct {
        const char* name;
        const char* text;
        bool enabled;
    } cases[] = {
        { "switched on", R"({"developer": {"deliveryAndPickup": true}})", true },
        { "switched off", R"({"developer": {"deliveryAndPickup": false}})", false },
        { "with hosts beside it",
            R"({"hosts": {"delivery": "http://127.0.0.1:9"}, "developer": {"deliveryAndPickup": true}})", true },
        { "a text is no boolean", R"({"developer": {"deliveryAndPickup": "true"}})", false },
        { "a number is no boolean", R"({"developer": {"deliveryAndPickup": 1}})", false },
        { "the developer section is not an object", R"({"developer": true})", false },
        { "another developer key", R"({"developer": {"other": true}})", false },
        { "no developer section", R"({"hosts": {}})", false },
        { "a broken file", R"({"developer": {"deliveryAndPickup": tru)", false },
    };
    // Each case rewrites the file; only the JSON value true under developer.deliveryAndPickup
    // turns the switch on.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeDeviceFile(c.text);
        EXPECT_EQ(ServiceConfig::current().isDeliveryAndPickupEnabled(), c.enabled);
    }

    // The environment's file is read after the device's: its boolean wins.
    writeDeviceFile(R"({"developer": {"deliveryAndPickup": true}})");
    const auto environmentFile = folder.path() / "environment.json";
    std::ofstream(environmentFile) << R"({"developer": {"deliveryAndPickup": false}})";
    ::setenv("FIELDLARK_CONFIG", environmentFile.c_str(), 1);
    // The environment file's false replaces the device file's true, so the later file decides and
    // a true elsewhere does not keep the switch on.
    EXPECT_FALSE(ServiceConfig::current().isDeliveryAndPickupEnabled());
}
