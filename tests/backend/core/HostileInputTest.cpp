/*
 * Sends malformed, oversized and misdirected requests to the running backend hosts and checks that
 * each gets an error envelope while the service's data stays as it was. It also checks that a jump
 * key reaches only the retailer's own pages and opens a page once. Both tests run on
 * BackendFixture, which supplies signIn, formCall, the per-port client and the control endpoint. A
 * signed-in session carries the pin and ticket that the requests reuse. The first test takes a
 * getFee snapshot before any hostile request and compares it afterwards, so that call has to come
 * first.
 */
#include "tests/backend/BackendFixture.h"

#include "backend/account/AccountRole.h"
#include "backend/account/AccountService.h"
#include "backend/account/AccountSessions.h"
#include "backend/core/Envelope.h"
#include "backend/pages/RetailerPages.h"
#include "login/services/ticket/KPLoginService0x2x9.h"

namespace backend::testing {
namespace {

using nlohmann::json;

class HostileInputTest : public BackendFixture { };

// Each hostile request gets an error envelope (never a crash, never a success), and afterwards
// the service still answers a valid call with the data it had.
TEST_F(HostileInputTest, HostileRequestsGetErrorEnvelopesAndChangeNothing)
{
    // The getFee reply taken here is the baseline compared at the end; asserting code 0 stops the
    // test rather than comparing two error replies later.
    const auto s = signIn("demo_promoter");
    const json before = parseJson(formCall("getFee", s)->body);
    ASSERT_EQ(before["code"], 0);
    // These ticket headers go with every case whose withTicket is true, so those cases are refused
    // for their content and not for a missing ticket.
    const auto h = ticketHeaders(s);
    // Form prefix naming the signed-in account, which many cases extend with one broken field.
    const std::string qh = "qhAccount=demo_promoter&client=iOS";
    // One hostile request: the port of the host it goes to, its method, path and body, the
    // Content-Type to send (empty for GETs and raw bodies), and whether the ticket headers go
    // along.
    struct Case {
        const char* name;
        uint16_t port;
        const char* method;
        std::string path;
        std::string body;
        std::string contentType;
        bool withTicket;
    };
    const uint16_t d = ports_.delivery, g = ports_.gateway, f = ports_.fieldTools, u = ports_.update;
    const std::vector<Case> cases = {
        { "broken escape", d, "POST", "/pzt/index", qh + "&x=%4", "application/x-www-form-urlencoded", true },
        { "bad hex escape", d, "POST", "/pzt/index", "qhAccount=%ZZdemo", "application/x-www-form-urlencoded", true },
        { "invalid UTF-8 raw", d, "POST", "/pzt/index", qh + "&x=\xff\xfe", "application/x-www-form-urlencoded", true },
        { "invalid UTF-8 escaped", d, "POST", "/pzt/index", "qhAccount=%C3%28", "application/x-www-form-urlencoded",
            true },
        { "qhAccount escaped badly inside", d, "POST", "/pzt/index", "qhAccount=%25E6%25ZZ",
            "application/x-www-form-urlencoded", true },
        { "missing qhAccount", d, "POST", "/pzt/index", "client=iOS", "application/x-www-form-urlencoded", true },
        { "empty field name", d, "POST", "/pzt/index", qh + "&=1", "application/x-www-form-urlencoded", true },
        { "too many fields", d, "POST", "/pzt/index",
            [] {
                // Builds 301 fields in all, qhAccount plus f0 through f299; the case expects the
                // whole request to be refused.
                std::string b = "qhAccount=demo_promoter";
                for (int i = 0; i < 300; ++i)
                    b += "&f" + std::to_string(i) + "=1";
                return b;
            }(),
            "application/x-www-form-urlencoded", true },
        { "JSON body", d, "POST", "/pzt/index", "{\"qhAccount\":\"demo_promoter\"}", "application/json", true },
        { "oversized body", d, "POST", "/pzt/index", qh + "&pad=" + std::string(300 * 1024, 'a'),
            "application/x-www-form-urlencoded", true },
        { "multipart body", d, "POST", "/pzt/index",
            "--b\r\nContent-Disposition: form-data; name=\"qhAccount\"\r\n\r\ndemo_promoter\r\n--b--\r\n",
            "multipart/form-data; boundary=b", true },
        { "oversized crash report", f, "POST", "/crash/ios/handleException",
            "&totalexceptionMsg=" + std::string(300 * 1024, 'x'), "", false },
        { "unknown call", d, "POST", "/pzt/dropEverything", qh, "application/x-www-form-urlencoded", true },
        { "unknown path", d, "GET", "/etc/passwd", "", "", true },
        { "missing waybill", d, "POST", "/pzt/deliverySign", qh, "application/x-www-form-urlencoded", true },
        { "overlong waybill", d, "POST", "/pzt/deliverySign", qh + "&waybillCode=" + std::string(500, '9'),
            "application/x-www-form-urlencoded", true },
        { "negative slot", d, "POST", "/pzt/getActivities", qh + "&slotIds=17,-1", "application/x-www-form-urlencoded",
            true },
        { "huge page size", d, "POST", "/pzt/getQhStreetList", qh + "&begin=0&size=100000&cid1=1&cid2=1&cid3=1",
            "application/x-www-form-urlencoded", true },
        { "no ticket", d, "POST", "/pzt/getFee", qh, "application/x-www-form-urlencoded", false },
        { "gateway bad param", g, "POST", "/mvc/rpxHttpGWP",
            "appId=4416&service=com.qh.vn.pzt.rpx.VnFinanceQueryService&method=getUnconfirmFeeSum&alias=pzt_china&"
            "param=%5B%22",
            "application/x-www-form-urlencoded", true },
        { "gateway param invalid UTF-8", g, "POST", "/mvc/rpxHttpGWP",
            "appId=4416&service=com.qh.vn.pzt.rpx.VnFinanceQueryService&method=getUnconfirmFeeSum&alias=pzt_china&"
            "param=%5B%22%C3%28%22%5D",
            "application/x-www-form-urlencoded", true },
        { "gateway param nested deep", g, "POST", "/mvc/rpxHttpGWP",
            "appId=4416&service=com.qh.vn.pzt.rpx.VnFinanceQueryService&method=getUnconfirmFeeSum&alias=pzt_china&"
            "param="
                + std::string(100000, '[') + std::string(100000, ']'),
            "application/x-www-form-urlencoded", true },
        { "gateway missing param", g, "POST", "/mvc/rpxHttpGWP", "appId=4416&service=x&method=y&alias=pzt_china",
            "application/x-www-form-urlencoded", true },
        { "gateway GET", g, "GET", "/mvc/rpxHttpGWP", "", "", true },
        { "crash empty", f, "POST", "/crash/ios/handleException", "", "", false },
        { "crash garbage", f, "POST", "/crash/ios/handleException", "\x01\x02garbage", "", false },
        { "feedback broken form", f, "POST", "/feedback/submit", "userAccount=%", "application/x-www-form-urlencoded",
            true },
        { "update broken query", u, "GET", "/download/updateClient?os=%G0", "", "", false },
        { "ack without uuid", d, "GET", "/message/reply?type=2", "", "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cl = client(c.port);
        // Cases without a ticket send no headers at all.
        httplib::Headers headers = c.withTicket ? h : httplib::Headers {};
        // Only "GET" is sent as a GET without a body; every other method is sent as a POST
        // carrying the case's body and content type.
        httplib::Result res = std::string(c.method) == "GET" ? cl->Get(c.path, headers)
                                                             : cl->Post(c.path, headers, c.body, c.contentType.c_str());
        // A failed Result means no answer came at all, for instance a dropped connection, and the
        // library's error text is printed.
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        const json reply = parseJson(res->body);
        ASSERT_TRUE(reply.is_object()) << res->body;
        // value("code", 0) turns a missing code into 0, so an envelope without a code fails here
        // just like a success would.
        EXPECT_NE(reply.value("code", 0), 0) << res->body;
        EXPECT_FALSE(reply.value("msg", "").empty());
    }
    // The whole getFee reply must equal the baseline, so none of the hostile requests changed the
    // promoter's fees.
    const json after = parseJson(formCall("getFee", s)->body);
    EXPECT_EQ(after, before);
    // A second handler must still read the same data; 57 is the total customer count expected for
    // demo_promoter.
    EXPECT_EQ(parseJson(formCall("getCustomerInfo", s)->body)["data"]["numOfAll"], 57);
    // The control host's crash list must be empty after all cases, including the empty, garbage
    // and oversized crash-report requests above.
    EXPECT_TRUE(control("GET", "/control/crashes")["crashes"].empty());
}

// A jump key goes only to the retailer's own pages, and opens its page once.
TEST_F(HostileInputTest, JumpKeyGoesOnlyToTheRetailersOwnPagesAndOpensThemOnce)
{
    const auto s = signIn("demo_promoter");
    // Issues a jump token bound to one target through the account service's session store, then
    // turns its bytes into the kpmpkey string. App id 123 has to be the same in both steps.
    const auto keyFor = [&](const std::string& target) {
        AccountSessions::JumpToken token;
        token.accountId = s.accountId;
        token.pin = s.pin;
        token.appId = 123;
        token.target = target;
        const auto bytes = server_->account().service().security().sessions->issueJumpToken(token);
        EXPECT_TRUE(bytes);
        return KPLoginService0x2x9::jumpKey(s.pin, 123, KPLoginBytes(bytes->begin(), bytes->end())).value_or("");
    };
    auto pages = client(ports_.retailerPages);
    // The key is issued for the evil target itself, so only the target check can refuse it. The
    // targets use another scheme, a scheme-relative URL, credentials before a foreign host, a host
    // that only begins like an expected one, and a javascript: URL.
    for (const std::string evil : { "http://evil.example/steal", "https://evil.example/", "//evil.example/x",
             "http://127.0.0.1@evil.example/", "http://fieldlark.test.evil.example/", "javascript:alert(1)" }) {
        SCOPED_TRACE(evil);
        const auto res = pages->Get("/mobile/jump?kpmpkey=" + keyFor(evil) + "&to=" + escape(evil));
        ASSERT_TRUE(res);
        // A refusal is a 400 with no Location header, and its body must not echo the target.
        EXPECT_EQ(res->status, 400);
        EXPECT_FALSE(res->has_header("Location"));
        EXPECT_EQ(res->body.find("evil.example"), std::string::npos) << "the key is not handed on";
    }

    const std::string own = "/credit";
    const std::string key = keyFor(own);
    // For the retailer's own path the same kind of key produces a 302 redirect.
    const auto jump = pages->Get("/mobile/jump?kpmpkey=" + key + "&to=" + escape(own));
    ASSERT_TRUE(jump);
    EXPECT_EQ(jump->status, 302);
    const auto first = pages->Get("/credit?kpmpkey=" + key);
    ASSERT_TRUE(first);
    // The first load with the key is signed in, so the not-signed-in title is absent.
    EXPECT_EQ(first->body.find(RetailerPages::kNotSignedInTitle), std::string::npos);
    const auto second = pages->Get("/credit?kpmpkey=" + key);
    ASSERT_TRUE(second);
    // Loading the same key a second time shows the not-signed-in title, so the key works only
    // once.
    EXPECT_NE(second->body.find(RetailerPages::kNotSignedInTitle), std::string::npos) << "a second page load";
}

} // namespace
} // namespace backend::testing
