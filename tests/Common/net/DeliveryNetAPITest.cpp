/*
 * Checks the request descriptors that DeliveryNetAPI's builders return for a phone signed in with
 * kPin on wifi. Each builder is one of two kinds. A form call's address is the delivery base plus
 * "/pzt/" and its endpoint, and its parameters are the common form set merged with the call's own.
 * A gateway call's address is the gateway base plus "/mvc/rpxHttpGWP", and its parameters are the
 * gateway common set, a fresh uuid, the service, method and alias, and a "param" text that holds
 * the call's arguments. Further tests cover a missing station code, the bar-code download address,
 * a cellular network, feedback and a signed-out phone.
 */
#include "Common/net/DeliveryNetAPI.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "Common/CFunction.h"
#include "Common/net/IPHelper.h"
#include "Common/net/ServiceConfig.h"
#include "platform/foundation/UIDevice.h"
#include "tests/Common/SignedInPhone.h"

namespace {

using fieldlark::test::SignedInPhone;
using nlohmann::json;

// A pin with characters the legacy URL rule escapes ("李春花", the blank) and leaves ("&").
constexpr char kPin[] = "李春花&x y";
// The value that qhAccount is expected to hold in every form call and in the bar-code address,
// while the gateway's param text and feedback's userAccount carry kPin unescaped.
constexpr char kEscapedPin[] = "%E6%9D%8E%E6%98%A5%E8%8A%B1&x%20y";
// The address the fixture's phone reports on wifi, expected in remoteIp, clientIp and ipAddress;
// on a cellular network all three are expected empty instead.
constexpr char kWifiAddress[] = "192.168.1.23";

// Picks which of the two check paths a row takes in EveryBuilderFillsAddressAndParameters.
enum class Kind { Form, Gateway };

// One row of the builder table; `build` is called inside the loop, so each gateway row draws its
// own uuid at check time.
struct Case {
    const char* name;
    std::function<std::shared_ptr<HVKRequestSetup>()> build;
    Kind kind;
    // Form calls: the endpoint and the call's own parameters. Gateway calls: the service, the
    // method and `param`, compared as parsed JSON unless `paramText` is given.
    const char* endpointOrService;
    // Null for form calls; for gateway calls it is expected as the "method" parameter.
    const char* method;
    // For form calls this is merged over commonFormParameters with update, so a key here replaces
    // a common one of the same name; for gateway calls it is compared with the parsed param text.
    json own;
    // Set where the param text is not a JSON value (for example "12345,2") or where its exact
    // spelling is the thing under test.
    std::optional<std::string> paramText = std::nullopt;
};

class DeliveryNetAPITest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so each test body starts from a phone signed
    // in with kPin.
    SignedInPhone phone { std::string(kPin) };

    // The four keys every form call is expected to carry, with the escaped pin and the wifi
    // address.
    json commonFormParameters() const
    {
        return { { "qhAccount", kEscapedPin }, { "clientVersion", SignedInPhone::shortVersion }, { "client", "iOS" },
            { "remoteIp", kWifiAddress } };
    }

    // osVersion is read from the current device, so the expectation follows whatever platform runs
    // the test; networkType is expected to be "wifi".
    json gatewayParametersWithoutUuid() const
    {
        return { { "appId", "4416" }, { "client", "iOS" },
            { "osVersion", platform::UIDevice::currentDevice().systemVersion() },
            { "clientVersion", SignedInPhone::shortVersion }, { "appName", "FieldlarkManager" },
            { "networkType", "wifi" }, { "clientIp", kWifiAddress }, { "area", "8" }, { "passportAppId", "123" } };
    }

    // Reads ServiceConfig::current on each call, so the expectation uses the same base address
    // that the builder sees.
    static std::string base(ServiceConfig::Role role) { return ServiceConfig::current().baseURL(role); }
};

// Accepts exactly 32 upper-case hex digits with no dashes, so a lower-case or dashed uuid fails,
// and so does a null value left by a missing key.
bool isFreshUuid(const json& value)
{
    // Static, so the pattern is compiled once for all calls.
    static const std::regex digits("[0-9A-F]{32}");
    return value.is_string() && std::regex_match(value.get<std::string>(), digits);
}

TEST_F(DeliveryNetAPITest, EveryBuilderFillsAddressAndParameters)
{
    // The customer rows map search type 2 to "ALL", 1 to "MONTH" and any other value (0 here) to
    // "WEEK". Page numbers go as text, so 1 and 20 become "1" and "20". The settlement row's param
    // is the bare text "12345,2", not JSON.
    const Case cases[] = {
        { "home", [] { return DeliveryNetAPI::getHomeInfo(); }, Kind::Form, "index", nullptr, json::object() },
        { "person", [] { return DeliveryNetAPI::getPersonInfo(); }, Kind::Form, "getPersonInfo", nullptr,
            json::object() },
        { "bar code as a form call", [] { return DeliveryNetAPI::getCooperationNumImageWithCooperationCode("HB13&0"); },
            Kind::Form, "drawBarCode", nullptr, { { "cooperationCode", "HB13&0" } } },
        { "contracts", [] { return DeliveryNetAPI::getContractInfo(); }, Kind::Form, "getContractInfo", nullptr,
            json::object() },
        { "promotion", [] { return DeliveryNetAPI::getPromotion(); }, Kind::Form, "getPromotion", nullptr,
            json::object() },
        { "customers", [] { return DeliveryNetAPI::getCustomerInfo(); }, Kind::Form, "getCustomerInfo", nullptr,
            json::object() },
        { "fee", [] { return DeliveryNetAPI::getFee(); }, Kind::Form, "getFee", nullptr, json::object() },
        { "role check", [] { return DeliveryNetAPI::validatePztAccountRole(); }, Kind::Form, "validatePztAccountRole",
            nullptr, json::object() },
        { "notices", [] { return DeliveryNetAPI::getNoticeListWithNoticeType("2", "1436112000000"); }, Kind::Form,
            "getNoticeList", nullptr, { { "noticeType", "2" }, { "lastRequestTime", "1436112000000" } } },
        { "delivery tasks", [] { return DeliveryNetAPI::getDeliveryTaskListWithLastRequestTime("0"); }, Kind::Form,
            "getDeliveryTaskList", nullptr, { { "lastRequestTime", "0" } } },
        { "sign", [] { return DeliveryNetAPI::deliverySignWithWaybillCode("VA123"); }, Kind::Form, "deliverySign",
            nullptr, { { "waybillCode", "VA123" } } },
        { "reject reasons", [] { return DeliveryNetAPI::getRejectReason(); }, Kind::Form, "getRejectReason", nullptr,
            json::object() },
        { "reject", [] { return DeliveryNetAPI::deliveryRejectWithWaybillCode("VA123", "3"); }, Kind::Form,
            "deliveryReject", nullptr, { { "waybillCode", "VA123" }, { "rejectReasonType", "3" } } },
        { "finish pickup", [] { return DeliveryNetAPI::finishFetchOrderWithWaybillCode("VB9"); }, Kind::Form,
            "finishFetchOrder", nullptr, { { "waybillCode", "VB9" } } },
        { "stop pickup", [] { return DeliveryNetAPI::stopFetchOrderWithWaybillCode("VB9"); }, Kind::Form,
            "stopFetchOrder", nullptr, { { "waybillCode", "VB9" } } },
        { "hot goods", [] { return DeliveryNetAPI::getHotsGoods(); }, Kind::Form, "getNewHotGoods", nullptr,
            json::object() },
        { "activities", [] { return DeliveryNetAPI::getActivitiesWithSlotIds("17,18,36"); }, Kind::Form,
            "getActivities", nullptr, { { "slotIds", "17,18,36" } } },
        { "street categories", [] { return DeliveryNetAPI::getQHStreetCategory(); }, Kind::Form, "getCategoryQhStreet",
            nullptr, json::object() },
        { "street list", [] { return DeliveryNetAPI::getQHStreetListWithStartPage(3, 10, "1", "2", std::nullopt); },
            Kind::Form, "getQhStreetList", nullptr,
            { { "begin", "3" }, { "size", "10" }, { "cid1", "1" }, { "cid2", "2" }, { "cid3", "" } } },
        { "wallet sync", [] { return DeliveryNetAPI::syncExchequerStatus(); }, Kind::Form, "syncExchequerStatus",
            nullptr, json::object() },

        { "customers, search type 2", [] { return DeliveryNetAPI::getMyClientDetailStartPage(1, 20, 2); },
            Kind::Gateway, DeliveryNetAPI::customerService, "getMyCustomersByPage",
            { { "qhAccount", kPin }, { "page", { { "curPage", "1" }, { "pageSize", "20" } } }, { "type", "ALL" } } },
        { "customers, search type 1", [] { return DeliveryNetAPI::getMyClientDetailStartPage(2, 20, 1); },
            Kind::Gateway, DeliveryNetAPI::customerService, "getMyCustomersByPage",
            { { "qhAccount", kPin }, { "page", { { "curPage", "2" }, { "pageSize", "20" } } }, { "type", "MONTH" } } },
        { "customers, any other search type", [] { return DeliveryNetAPI::getMyClientDetailStartPage(1, 20, 0); },
            Kind::Gateway, DeliveryNetAPI::customerService, "getMyCustomersByPage",
            { { "qhAccount", kPin }, { "page", { { "curPage", "1" }, { "pageSize", "20" } } }, { "type", "WEEK" } } },
        { "settlement detail", [] { return DeliveryNetAPI::getConfirmedFeeDetailBySettlementId(12345, 2); },
            Kind::Gateway, DeliveryNetAPI::financeService, "getConfirmedFeeDetailBySettlementIdByPage", nullptr,
            "12345,2" },
        { "fee sum", [] { return DeliveryNetAPI::getUnconfirmFeeSum("A1", "CURRENTMONTH"); }, Kind::Gateway,
            DeliveryNetAPI::financeService, "getUnconfirmFeeSum", nullptr, R"(["A1","CURRENTMONTH"])" },
        { "fee sum, station code with a quote and an ampersand",
            [] { return DeliveryNetAPI::getUnconfirmFeeSum(R"(A"1&b)", "CURRENTMONTH"); }, Kind::Gateway,
            DeliveryNetAPI::financeService, "getUnconfirmFeeSum", { R"(A"1&b)", "CURRENTMONTH" } },
        { "settled month", [] { return DeliveryNetAPI::getConfirmedFeeByStationCode("HB1306230017", "2015-06"); },
            Kind::Gateway, DeliveryNetAPI::financeService, "getConfirmedFeeByMonth", { "HB1306230017", "2015-06" } },
        { "unsettled detail",
            [] { return DeliveryNetAPI::getUnconfirmFeeDetailByStationCode("HB1", "CURRENTMONTH", "1", 3); },
            Kind::Gateway, DeliveryNetAPI::financeService, "getUnconfirmFeeDetailByTypeByPage",
            { "HB1", "CURRENTMONTH", "1", 3 } },
    };
    // Gathers every gateway uuid across the rows; insert's second member is false on a repeat, so
    // two builders that return the same uuid fail the test.
    std::set<std::string> uuids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto setup = c.build();
        ASSERT_TRUE(setup);
        // Both method and timeout are expected at zero on every builder's descriptor.
        EXPECT_EQ(setup->reqeustMethod(), 0) << "the catalogue leaves the method to the sender";
        EXPECT_EQ(setup->timeOut(), 0);
        EXPECT_EQ(setup->mergedParameters(), setup->params()) << "no extra-parameters block";
        // A copy, because the gateway path erases keys before comparing what is left.
        json params = setup->params();
        if (c.kind == Kind::Form) {
            // For example, the fee row expects the delivery base plus "/pzt/getFee".
            EXPECT_EQ(setup->fullURL(), base(ServiceConfig::Role::Delivery) + "/pzt/" + c.endpointOrService);
            json expected = commonFormParameters();
            // With an empty `own` this leaves exactly the four common keys. The street-list row
            // adds cid3 as "" because its third category was passed as nullopt.
            expected.update(c.own);
            EXPECT_EQ(params, expected);
            // Form rows stop here; everything below checks gateway rows only.
            continue;
        }
        EXPECT_EQ(setup->fullURL(), base(ServiceConfig::Role::Gateway) + "/mvc/rpxHttpGWP");
        // operator[] on this non-const json inserts null for a missing key, and isFreshUuid
        // rejects null, so a missing uuid fails here rather than throwing.
        EXPECT_TRUE(isFreshUuid(params["uuid"])) << params["uuid"];
        EXPECT_TRUE(uuids.insert(params["uuid"].get<std::string>()).second) << "uuid repeated";
        // An ASSERT inside the loop returns from the whole test body, so a non-text param skips
        // all later rows.
        ASSERT_TRUE(params["param"].is_string());
        const std::string param = params["param"].get<std::string>();
        // With allow_exceptions set to false, text that does not parse yields a discarded value
        // that never equals `own`, and the message prints the raw text.
        if (c.paramText)
            EXPECT_EQ(param, *c.paramText);
        else
            EXPECT_EQ(json::parse(param, nullptr, false), c.own) << param;
        // The varying uuid and the separately checked param are removed so that the remaining keys
        // can be compared as one object.
        params.erase("uuid");
        params.erase("param");
        json expected = gatewayParametersWithoutUuid();
        // The alias is the same for every gateway row; service and method come from the row.
        expected.update({ { "service", c.endpointOrService }, { "method", c.method }, { "alias", "pzt_china" } });
        EXPECT_EQ(params, expected);
    }
}

// Calls the gateway's common parameter builder directly, outside any request.
TEST_F(DeliveryNetAPITest, GatewayCommonParametersCarryAFreshUuidEachTime)
{
    const json first = DeliveryNetAPI::getRpxPublicParamers();
    const json second = DeliveryNetAPI::getRpxPublicParamers();
    EXPECT_TRUE(isFreshUuid(first["uuid"]));
    // Only two calls are compared; uniqueness across more calls is covered by the set in the
    // builder test.
    EXPECT_NE(first["uuid"], second["uuid"]);
    json withoutUuid = first;
    withoutUuid.erase("uuid");
    EXPECT_EQ(withoutUuid, gatewayParametersWithoutUuid());
}

// A station code the home reply never stored goes into the gateway's argument list as the
// platform writes a nil text.
TEST_F(DeliveryNetAPITest, AMissingStationCodeGoesIntoTheArgumentListAsNull)
{
    // Each expected param is exact text, so the order of the arguments and the quoted "(null)" in
    // the station-code slot must both match.
    const std::pair<std::shared_ptr<HVKRequestSetup>, const char*> cases[] = {
        { DeliveryNetAPI::getUnconfirmFeeSum(std::nullopt, "CURRENTMONTH"), R"x(["(null)","CURRENTMONTH"])x" },
        { DeliveryNetAPI::getConfirmedFeeByStationCode(std::nullopt, "2015-06"), R"x(["(null)","2015-06"])x" },
        { DeliveryNetAPI::getUnconfirmFeeDetailByStationCode(std::nullopt, "CURRENTMONTH", "1", 3),
            R"x(["(null)","CURRENTMONTH","1",3])x" },
    };
    for (const auto& [setup, param] : cases) {
        SCOPED_TRACE(param);
        ASSERT_TRUE(setup);
        EXPECT_EQ(setup->params()["param"], param);
    }
}

// The download service reads the address's query once: the pin is in it as the form calls' common
// parameter is made (escaped once, so "&" stays), the cooperation code exactly as the personal
// data gave it.
TEST_F(DeliveryNetAPITest, BarCodeAddressCarriesThePinEscapedOnceAndTheCodeAsItIs)
{
    // The whole address is compared as text, so the query order qhAccount, clientVersion, client,
    // cooperationCode, remoteIp is fixed; clientVersion is written out here as 2.3.1 instead of
    // being read from SignedInPhone::shortVersion.
    EXPECT_EQ(DeliveryNetAPI::getCooperationNumImageURLWithCooperationCode("HB1306230017"),
        base(ServiceConfig::Role::Delivery) + "/download/drawBarCode?qhAccount=" + kEscapedPin
            + "&clientVersion=2.3.1&client=iOS&cooperationCode=HB1306230017&remoteIp=192.168.1.23");
    // "%41" must arrive unchanged, neither escaped again nor decoded.
    EXPECT_EQ(DeliveryNetAPI::getCooperationNumImageURLWithCooperationCode("HB13-0%41_x"),
        base(ServiceConfig::Role::Delivery) + "/download/drawBarCode?qhAccount=" + kEscapedPin
            + "&clientVersion=2.3.1&client=iOS&cooperationCode=HB13-0%41_x&remoteIp=192.168.1.23");
}

TEST_F(DeliveryNetAPITest, OnAMobileNetworkTheAddressesAreEmptyButNetworkTypeStaysWifi)
{
    // Switches the fixture's phone to an LTE cellular state before any builder runs.
    phone.setNetwork(platform::NetworkState::cellular("CTRadioAccessTechnologyLTE"));
    EXPECT_EQ(IPHelper::deviceIPAdress(), "");
    EXPECT_EQ(DeliveryNetAPI::getHomeInfo()->params()["remoteIp"], "");
    const json gateway = DeliveryNetAPI::getRpxPublicParamers();
    EXPECT_EQ(gateway["clientIp"], "");
    // networkType stays "wifi" even though the phone is now on a cellular network.
    EXPECT_EQ(gateway["networkType"], "wifi");
    EXPECT_EQ(DeliveryNetAPI::submitFeedBackByConent("x", "2")->params()["ipAddress"], "");
    const std::string address = DeliveryNetAPI::getCooperationNumImageURLWithCooperationCode("HB1");
    // "remoteIp=" is 9 characters, so the last 9 characters show that the key is still written
    // with an empty value.
    EXPECT_EQ(address.substr(address.size() - 9), "remoteIp=");
}

TEST_F(DeliveryNetAPITest, FeedbackCarriesItsOwnParametersOnly)
{
    const auto setup = DeliveryNetAPI::submitFeedBackByConent("页面打不开", "2");
    // Feedback uses the field-tools base address and carries none of the common form keys.
    EXPECT_EQ(setup->fullURL(), base(ServiceConfig::Role::FieldTools) + "/feedback/submit");
    json params = setup->params();
    // deviceImei varies per call, so only its form is checked before it is erased from the
    // comparison.
    EXPECT_TRUE(isFreshUuid(params["deviceImei"]));
    params.erase("deviceImei");
    const json expected = {
        { "userAccount", kPin },
        { "deviceModel", "iphone" },
        { "deviceImsi", "" },
        { "osName", "iOS" },
        { "osVersion", platform::UIDevice::currentDevice().systemVersion() },
        { "deviceScreen", "{320, 568}" },
        { "appName", "FieldlarkManager" },
        { "appVersion", SignedInPhone::shortVersion },
        { "appId", "com.qh.hvk.fieldlarkmgr2" },
        { "ipAddress", kWifiAddress },
        { "feedbackContent", "页面打不开" },
        { "feedbackType", "2" },
        { "feedbackTypeName", "feedback" },
        { "image", "" },
    };
    EXPECT_EQ(params, expected);
}

// A plain TEST with no fixture, so the only phone is this signed-out one.
TEST(DeliveryNetAPISignedOutTest, WithoutASignedInUserThePinIsEmpty)
{
    SignedInPhone phone { std::nullopt };
    EXPECT_FALSE(CFunction::getUserIsLogin());
    EXPECT_EQ(DeliveryNetAPI::getHomeInfo()->params()["qhAccount"], "");
    const auto customers = DeliveryNetAPI::getMyClientDetailStartPage(1, 20, 2);
    // json::parse is called here without allow_exceptions, so a param text that does not parse
    // throws and fails the test.
    EXPECT_EQ(json::parse(customers->params()["param"].get<std::string>())["qhAccount"], "");
}

} // namespace
