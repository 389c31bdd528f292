/*
 * Drives the back-end's control port through the BackendFixture helpers. The tests script faults
 * that replace, delay, hold or drop replies, read the paged request log, reset the seeded data,
 * set the server clock, and refuse control requests from other sites or with the wrong type. Most
 * tests add a fault with control(), make a form call as a signed-in user, then check both the
 * faulty answer and that the following call is answered normally. Calls that must wait run on
 * std::async while the test polls the control port, bounded by kHangGuard, so the checks never
 * rest on timing. A reset clears faults, tickets and QR-code logins along with the data.
 */
#include "tests/backend/BackendFixture.h"

#include <future>

#include "backend/control/FaultTable.h"
#include "backend/core/ListingPage.h"
#include "backend/core/RequestLog.h"
#include "harness/HangGuard.h"

namespace backend::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class ControlPortTest : public BackendFixture { };

TEST_F(ControlPortTest, ScriptedFaultsReplaceTheAnswer)
{
    const auto s = signIn("demo_promoter");
    struct Case {
        const char* name;
        json fault;
        int status;
        std::string body; // expected exactly, unless `anyBody`
        bool transferFails;
    };
    // Each fault carries times 1 and is used up by the single call after it; the envelope case
    // matches the wildcard path and answers 200 with the given JSON as the body.
    const Case cases[] = {
        { "HTML error page",
            { { "path", "/pzt/index" }, { "status", 502 }, { "body", "<html>Bad Gateway</html>" }, { "times", 1 } },
            502, "<html>Bad Gateway</html>", false },
        { "empty body", { { "path", "/pzt/index" }, { "status", 500 }, { "body", "" }, { "times", 1 } }, 500, "",
            false },
        { "given envelope",
            { { "path", "/pzt/*" }, { "envelope", { { "code", "3" }, { "msg", "系统维护" } } }, { "times", 1 } }, 200,
            R"({"code":"3","msg":"系统维护"})", false },
        { "dropped connection", { { "path", "/pzt/index" }, { "drop", true }, { "times", 1 } }, 0, "", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault must be accepted; otherwise the following call would get the normal answer and
        // the failure would point at the wrong check.
        ASSERT_EQ(control("POST", "/control/faults", c.fault)["ok"], true);
        auto res = formCall("index", s);
        if (c.transferFails) {
            // The library reads a truncated body as a failed transfer.
            EXPECT_TRUE(!res || res->body.empty());
        } else {
            ASSERT_TRUE(res);
            EXPECT_EQ(res->status, c.status);
            EXPECT_EQ(res->body, c.body);
        }
        // Each fault was for one request: the next one is answered normally.
        EXPECT_EQ(parseJson(formCall("index", s)->body)["code"], 0);
    }
    // A fault needs both a path and something to do: a path alone or a status alone is refused.
    EXPECT_EQ(control("POST", "/control/faults", { { "path", "/pzt/index" } })["ok"], false);
    EXPECT_EQ(control("POST", "/control/faults", { { "status", 500 } })["ok"], false);
}

// A delayed request is held while others are answered, and its reply arrives once the delay ends
// (here: once the test ends it, so that the order does not depend on how busy the machine is).
TEST_F(ControlPortTest, DelayedRepliesStillArrive)
{
    const auto s = signIn("demo_promoter");
    // The longest allowed delay keeps the request waiting for the whole check; the test then ends
    // the delay itself instead of waiting it out.
    ASSERT_EQ(control("POST", "/control/faults",
                  { { "path", "/pzt/getFee" }, { "delayMs", FaultTable::kMaxDelayMs }, { "times", 1 } })["ok"],
        true);
    // The call runs on its own thread so this thread can keep polling the control port while the
    // call is held.
    auto delayed = std::async(std::launch::async, [&] { return formCall("getFee", s); });
    // The fault leaves the list when its request takes it; the request is then being held.
    const auto hung = std::chrono::steady_clock::now() + fieldlark::test::kHangGuard;
    // While the fault is still listed, its request has not arrived, so the call cannot have
    // finished yet; the deadline turns a request that never reaches the server into a failure
    // instead of a hang.
    while (!control("GET", "/control/faults")["faults"].empty()) {
        ASSERT_NE(delayed.wait_for(0ms), std::future_status::ready) << "answered before its fault was taken";
        ASSERT_LT(std::chrono::steady_clock::now(), hung) << "the request never came";
    }
    EXPECT_EQ(parseJson(formCall("index", s)->body)["code"], 0) << "another request is answered meanwhile";
    EXPECT_NE(delayed.wait_for(0ms), std::future_status::ready) << "the delayed request is still held";
    // Ends the delay through the server's own fault table, and the held request then gets its
    // normal reply.
    server_->faults().interrupt();
    ASSERT_EQ(delayed.wait_for(fieldlark::test::kHangGuard), std::future_status::ready);
    const auto reply = delayed.get();
    ASSERT_TRUE(reply);
    EXPECT_EQ(parseJson(reply->body)["code"], 0);
}

// A held request waits, however long, until the test releases it, and then gets the real answer;
// requests the fault does not match are answered meanwhile. Removing a held fault lets its waiting
// requests go too, and a released fault holds nothing more.
TEST_F(ControlPortTest, HeldRequestsWaitUntilReleased)
{
    const auto s = signIn("demo_promoter");
    // The returned id must be positive; heldRequests counts the requests waiting on that fault,
    // and releaseHeld returns how many it let go.
    const int64_t first = holdRequests({ { "path", "/pzt/getFee" }, { "times", 1 } });
    ASSERT_GT(first, 0);
    auto held = std::async(std::launch::async, [&] { return formCall("getFee", s); });
    // Waits until the request is really held, so the release below cannot come before the request
    // arrives.
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return heldRequests(first) == 1; }));
    EXPECT_EQ(parseJson(formCall("index", s)->body)["code"], 0) << "another request is answered meanwhile";
    EXPECT_NE(held.wait_for(0ms), std::future_status::ready);
    EXPECT_EQ(releaseHeld(first), 1);
    ASSERT_EQ(held.wait_for(fieldlark::test::kHangGuard), std::future_status::ready);
    auto reply = held.get();
    ASSERT_TRUE(reply);
    EXPECT_EQ(parseJson(reply->body)["code"], 0);
    EXPECT_EQ(heldRequests(first), 0);

    // Removed while it holds two requests: both go on.
    const int64_t second = holdRequests({ { "path", "/pzt/getFee" } });
    auto one = std::async(std::launch::async, [&] { return formCall("getFee", s); });
    auto two = std::async(std::launch::async, [&] { return formCall("getFee", s); });
    ASSERT_TRUE(fieldlark::test::runUntil([&] { return heldRequests(second) == 2; }));
    // Deleting the fault, rather than releasing it, must also let every request it holds go on.
    ASSERT_EQ(control("DELETE", "/control/faults/" + std::to_string(second))["ok"], true);
    for (auto* waiting : { &one, &two }) {
        ASSERT_EQ(waiting->wait_for(fieldlark::test::kHangGuard), std::future_status::ready);
        reply = waiting->get();
        ASSERT_TRUE(reply);
        EXPECT_EQ(parseJson(reply->body)["code"], 0);
    }

    // Released before its request comes: the request is not held at all; a held fault can still
    // answer in its own way once released.
    const int64_t third
        = holdRequests({ { "path", "/pzt/getFee" }, { "status", 503 }, { "body", "busy" }, { "times", 1 } });
    // Nothing is waiting yet, so 0 requests are released; the later call is then not held, yet it
    // still gets the fault's own 503 and body.
    EXPECT_EQ(releaseHeld(third), 0);
    reply = formCall("getFee", s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 503);
    EXPECT_EQ(reply->body, "busy");

    // An unknown fault id cannot be released, and a hold given as a string instead of a boolean is
    // refused.
    EXPECT_EQ(control("POST", "/control/faults/999/release")["ok"], false) << "no such held fault";
    EXPECT_EQ(control("POST", "/control/faults", { { "path", "/pzt/getFee" }, { "hold", "yes" } })["ok"], false);
}

TEST_F(ControlPortTest, RequestLogHoldsRawAndDecodedBodies)
{
    const auto s = signIn("li_chunhua");
    formCall("getPromotion", s);
    const json entries = control("GET", "/control/requests?path=/pzt/getPromotion")["entries"];
    ASSERT_EQ(entries.size(), 1u);
    const json& e = entries[0];
    EXPECT_EQ(e["method"], "POST");
    // The raw body keeps the field as the client sent it, escaped twice, while the decoded form
    // undoes a single level; qhAccountPin comes out as plain text.
    EXPECT_NE(e["rawBody"].get<std::string>().find("qhAccount=%25E6%259D%258E"), std::string::npos);
    EXPECT_EQ(e["decoded"]["qhAccount"], "%E6%9D%8E%E6%98%A5%E8%8A%B1");
    EXPECT_EQ(e["decoded"]["qhAccountPin"], "李春花");
    bool hasTgt = false;
    // Headers are logged as name and value pairs, and only the names are searched for tgt.
    for (const auto& header : e["headers"])
        hasTgt = hasTgt || header[0] == "tgt";
    EXPECT_TRUE(hasTgt);
    const auto seq = e["seq"].get<uint64_t>();
    // since returns only entries after the given seq, so asking after the one logged entry gives
    // nothing.
    EXPECT_TRUE(control("GET", "/control/requests?since=" + std::to_string(seq))["entries"].empty());
}

// The request log is answered a page at a time, oldest first; "more" leads to the next page.
TEST_F(ControlPortTest, RequestLogIsPaged)
{
    // Clears the log so the pages hold only this test's requests.
    control("DELETE", "/control/requests");
    // Fifty more than one page, so the first page is full and the second holds exactly the rest.
    const size_t logged = ListingPage::kDefaultLimit + 50;
    auto delivery = client(ports_.delivery);
    // The route does not exist, but each request is still logged with its own target.
    for (size_t i = 0; i < logged; ++i)
        ASSERT_TRUE(delivery->Get("/pzt/nothing?n=" + std::to_string(i)));

    const json first = control("GET", "/control/requests?path=/pzt/nothing");
    ASSERT_EQ(first["entries"].size(), static_cast<size_t>(ListingPage::kDefaultLimit));
    EXPECT_EQ(first["more"], true);
    EXPECT_EQ(first["entries"][0]["target"], "/pzt/nothing?n=0");
    // The last seq of a page is the since for the next, so the second page starts right after it.
    const auto last = first["entries"].back()["seq"].get<uint64_t>();
    const json rest = control("GET", "/control/requests?path=/pzt/nothing&since=" + std::to_string(last));
    ASSERT_EQ(rest["entries"].size(), 50u);
    EXPECT_EQ(rest["more"], false);
    EXPECT_EQ(rest["entries"].back()["target"], "/pzt/nothing?n=" + std::to_string(logged - 1));

    const json small = control("GET", "/control/requests?limit=3");
    EXPECT_EQ(small["entries"].size(), 3u);
    // A zero or overlarge limit, a negative since and a non-numeric limit are each answered with
    // ok false.
    for (const char* bad : { "limit=0", "limit=100000", "since=-1", "limit=x" })
        EXPECT_EQ(control("GET", std::string("/control/requests?") + bad)["ok"], false) << bad;
}

TEST_F(ControlPortTest, ResetRestoresTheSeed)
{
    const auto s = signIn("demo_promoter");
    const json before
        = parseJson(formCall("getDeliveryTaskList", s, { { "lastRequestTime", "0" } })->body)["data"]["deliveries"];
    ASSERT_FALSE(before.empty());
    // Signing a delivery changes the data, so the reset below has something to restore.
    ASSERT_EQ(parseJson(formCall("deliverySign", s, { { "waybillCode", before[0]["waybillCode"] } })->body)["code"], 0);
    // This fault has no times, so it would stay; the new ticket's normal index answer after the
    // reset shows that the reset removed it.
    ASSERT_EQ(control("POST", "/control/faults", { { "path", "/pzt/index" }, { "status", 500 } })["ok"], true);
    ASSERT_EQ(control("POST", "/control/reset")["ok"], true);
    // Tickets went with the data.
    EXPECT_NE(parseJson(formCall("index", s)->body)["code"], 0);
    const auto again = signIn("demo_promoter");
    EXPECT_EQ(parseJson(formCall("index", again)->body)["code"], 0);
    // The task list has its seeded length again.
    EXPECT_EQ(parseJson(
                  formCall("getDeliveryTaskList", again, { { "lastRequestTime", "0" } })->body)["data"]["deliveries"]
                  .size(),
        before.size());
}

TEST_F(ControlPortTest, ClockMovesTheServerTime)
{
    const int64_t target = 1450000000000; // December 2015
    // A frozen clock stays at the target, so the role call reports exactly that time; deleting the
    // clock setting unfreezes it.
    ASSERT_EQ(control("POST", "/control/clock", { { "nowMs", target }, { "frozen", true } })["nowMs"], target);
    const auto s = signIn("demo_promoter");
    const json role = parseJson(formCall("validatePztAccountRole", s)->body);
    EXPECT_EQ(role["data"]["currentServerTime"], target);
    EXPECT_EQ(control("DELETE", "/control/clock")["frozen"], false);
}

TEST_F(ControlPortTest, RequestsFromOtherSitesAreRefusedBeforeAnyRouteRuns)
{
    const std::string port = std::to_string(ports_.control);
    const json fault = { { "path", "/pzt/index" }, { "status", 500 } };
    struct Case {
        const char* name;
        const char* path;
        std::string contentType;
        httplib::Headers headers;
        int status;
    };
    // A Host other than loopback with the control port, or any foreign Origin, gets 403, and a
    // body not typed application/json gets 415; the account service's routes follow the same
    // rules.
    const Case cases[] = {
        { "a rebound name", "/control/faults", "application/json", { { "Host", "attacker.example:" + port } }, 403 },
        { "no port", "/control/faults", "application/json", { { "Host", "localhost" } }, 403 },
        { "another site's page", "/control/faults", "application/json", { { "Origin", "http://evil.example" } }, 403 },
        { "JSON sent as text", "/control/faults", "text/plain", {}, 415 },
        { "a route the account service adds", "/control/account/faults", "text/plain;charset=UTF-8", {}, 415 },
        { "minting a ticket from another page", "/control/account/tickets", "application/json",
            { { "Origin", "https://evil.example" } }, 403 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto res = client(ports_.control)->Post(c.path, c.headers, fault.dump(), c.contentType.c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status) << res->body;
        const json reply = parseJson(res->body);
        EXPECT_EQ(reply.value("ok", true), false);
        EXPECT_NE(reply.value("error", ""), "");
    }
    // Neither fault list holds the posted fault, so every request was refused before its route
    // could add it.
    EXPECT_EQ(control("GET", "/control/faults")["faults"], json::array()) << "no fault was added";
    EXPECT_EQ(control("GET", "/control/account/faults")["faults"], json::array());

    // Loopback under each name, from no page, is served.
    for (const std::string& host : { "127.0.0.1:" + port, "localhost:" + port }) {
        SCOPED_TRACE(host);
        auto res = client(ports_.control)->Get("/control/health", { { "Host", host } });
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
    }
}

} // namespace
TEST_F(ControlPortTest, AccountLoginRoutesRefuseWhatTheyCannotTake)
{
    const struct {
        const char* name;
        const char* method;
        std::string path;
        json body;
        bool ok;
    } cases[] = {
        { "code without an open id", "POST", "/control/account/social/code", json::object(), false },
        { "code of an unknown identity", "POST", "/control/account/social/code", { { "openID", "nobody" } }, false },
        { "code of a KW identity", "POST", "/control/account/social/code", { { "openID", "kw-open-unbound" } }, false },
        { "code of a Natter identity", "POST", "/control/account/social/code", { { "openID", "nt-open-unbound" } },
            true },
        { "bind with an unknown token", "POST", "/control/account/social/bind",
            { { "token", "x" }, { "account", "demo_promoter" } }, false },
        { "bind without an account", "POST", "/control/account/social/bind", { { "token", "x" } }, false },
        { "phone captcha forced by a text", "POST", "/control/account/phone/captcha", { { "forced", "yes" } }, false },
        { "state of an unknown QR-code login", "GET", "/control/account/qr/abc123", nullptr, false },
        { "picture that is no text", "POST", "/control/account/faults",
            { { "mainCmd", 4 }, { "status", 3 }, { "picData", 5 } }, false },
        { "QR-use type beyond a byte", "POST", "/control/account/faults", { { "mainCmd", 7 }, { "type", 300 } },
            false },
        { "union type beyond a signed byte", "POST", "/control/account/faults",
            { { "mainCmd", 5 }, { "unionType", 128 } }, false },
        { "reply fields alone make a fault", "POST", "/control/account/faults", { { "mainCmd", 7 }, { "tips", "t" } },
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Defaulting a missing ok field to the opposite of the expected value makes an answer
        // without ok fail in either case.
        EXPECT_EQ(control(c.method, c.path, c.body).value("ok", !c.ok), c.ok);
    }
    // A reset forgets the QR-code logins.
    const auto opened = control("POST", "/control/account/qr");
    ASSERT_EQ(opened.value("ok", false), true);
    EXPECT_EQ(control("GET", "/control/account/qr/" + opened.value("key", "")).value("state", ""), "waiting");
    ASSERT_EQ(control("POST", "/control/reset")["ok"], true);
    EXPECT_EQ(control("GET", "/control/account/qr/" + opened.value("key", "")).value("ok", true), false);
}

} // namespace backend::testing
