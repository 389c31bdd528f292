/*
 * Runs DeliveryNetAPI request descriptors through a real VcNetManager against local delivery and
 * gateway services on the fixture's ports, for a signed-in user whose pin needs escaping. SetUp
 * points the phone's service config at those ports, signs in and stores the ticket before it
 * creates the manager. TearDown invalidates the session and then waits until the manager is
 * actually freed. The tests that inspect loggedRequests clear the request log first, so the logged
 * count is exactly the calls those tests made.
 */
#include "Common/net/DeliveryNetAPI.h"

#include <gtest/gtest.h>

#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/VcNetManager.h"
#include "backend/core/Envelope.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLRequest.h"
#include "tests/Common/NetFixture.h"
#include "tests/Common/SignedInPhone.h"

namespace {

using fieldlark::test::NetFixture;
using fieldlark::test::SignedInPhone;
using nlohmann::json;

// The catalogue's descriptors sent by the network manager to fieldlark-backend, for a promoter
// whose pin needs escaping: the back-end checks the pin in `qhAccount` (escaped by the client and
// again by the form) and inside the gateway's `param`.
class CatalogueEndToEndTest : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        phone = std::make_unique<SignedInPhone>(std::string("李春花"));
        phone->writeServiceConfig({ { "delivery", "http://127.0.0.1:" + std::to_string(ports_.delivery) },
            { "gateway", "http://127.0.0.1:" + std::to_string(ports_.gateway) } });
        user = signIn("li_chunhua");
        // The ticket is stored under the escaped form of the pin, not the raw pin.
        storeTicket(backend::testing::escape(user.pin), user.tgt);
        manager = VcNetManager::initWithVc(screen);
    }

    void TearDown() override
    {
        // The session holds the manager until its invalidation has run on the main queue.
        manager->invalidateSessionCancelingTasks(true);
        // A weak pointer lets the test watch for the release without keeping the manager alive
        // itself.
        const std::weak_ptr<VcNetManager> released = manager;
        manager.reset();
        // This fails if anything still holds a strong reference after the reset.
        EXPECT_TRUE(runUntil([&] { return released.expired(); })) << "the invalidated manager is released";
        phone.reset();
        NetFixture::TearDown();
    }

    // Turns the manager's asynchronous call into a synchronous one: the completion block writes
    // into locals captured by reference, and runUntil keeps the loop running until the block sets
    // done.
    std::optional<json> send(const std::shared_ptr<HVKRequestSetup>& setup)
    {
        std::optional<json> reply;
        bool done = false;
        manager->requestWithReqSet(setup, HVKNetShowSetup::create(), [&](std::optional<json> object, auto) {
            reply = std::move(object);
            done = true;
        });
        // On timeout this expectation fails and send returns nullopt, so the caller's own
        // assertions report the missing reply.
        EXPECT_TRUE(runUntil([&] { return done; }));
        return reply;
    }

    std::unique_ptr<SignedInPhone> phone;
    std::shared_ptr<VcNetManager> manager;
};

TEST_F(CatalogueEndToEndTest, FormAndGatewayCallsAreAcceptedForAPinThatNeedsEscaping)
{
    const auto home = send(DeliveryNetAPI::getHomeInfo());
    EXPECT_TRUE(HVKReplyEnvelope::isSuccess(home)) << (home ? home->dump() : "no object");

    // This is a gateway call, so besides a success code its envelope must carry a gateway payload.
    const auto customers = send(DeliveryNetAPI::getMyClientDetailStartPage(1, 20, 2));
    EXPECT_TRUE(HVKReplyEnvelope::isSuccess(customers)) << (customers ? customers->dump() : "no object");
    EXPECT_TRUE(HVKReplyEnvelope::gatewayPayload(customers).has_value());
}

TEST_F(CatalogueEndToEndTest, AStationCodeWithAQuoteAndAnAmpersandStaysInsideItsArgument)
{
    control("DELETE", "/control/requests");
    // If the quote or ampersand were sent unescaped, the form would split at the ampersand and
    // gain an extra param field.
    const std::string stationCode = R"(HB"1&param=x)";
    const auto reply = send(DeliveryNetAPI::getUnconfirmFeeSum(stationCode, "CURRENTMONTH"));
    ASSERT_TRUE(reply) << "the gateway answers with an envelope, not a malformed-request page";

    const json logged = loggedRequests("/mvc/rpxHttpGWP");
    ASSERT_EQ(logged.size(), 1u);
    const json& decoded = logged[0]["decoded"];
    EXPECT_EQ(decoded["method"], "getUnconfirmFeeSum");
    ASSERT_TRUE(decoded["param"].is_string()) << decoded.dump();
    // The parse runs without exceptions, so a malformed param gives a discarded value that fails
    // the comparison instead of throwing.
    EXPECT_EQ(json::parse(decoded["param"].get<std::string>(), nullptr, false), json({ stationCode, "CURRENTMONTH" }));
}

// The bar-code address carries the pin escaped once; the download service reads it and the
// cooperation code from the query and answers the image.
TEST_F(CatalogueEndToEndTest, TheBarCodeAddressOfAPinThatNeedsEscapingBringsTheImage)
{
    const auto person = send(DeliveryNetAPI::getPersonInfo());
    ASSERT_TRUE(HVKReplyEnvelope::isSuccess(person)) << (person ? person->dump() : "no object");
    const std::string code = (*person)["data"].value("cooperationCode", "");
    ASSERT_FALSE(code.empty());
    // The log is cleared only after the person lookup, so the single logged request below is the
    // image download.
    control("DELETE", "/control/requests");

    const auto url = platform::NSURL::URLWithString(DeliveryNetAPI::getCooperationNumImageURLWithCooperationCode(code));
    ASSERT_TRUE(url);
    struct Outcome {
        bool done = false;
        long status = 0;
        std::string body;
    };
    // Outcome is shared by the block, which is copied by value into the connection, so it stays
    // valid for as long as the block does.
    const auto outcome = std::make_shared<Outcome>();
    platform::NSURLConnection::sendAsynchronousRequest(platform::NSURLRequest::requestWithURL(url),
        platform::NSOperationQueue::mainQueue(),
        [outcome](std::shared_ptr<platform::NSHTTPURLResponse> response, std::optional<std::string> data, auto) {
            // A missing response leaves status at 0, which then fails the 200 check.
            outcome->status = response ? response->statusCode() : 0;
            outcome->body = data.value_or("");
            outcome->done = true;
        });
    ASSERT_TRUE(runUntil([&] { return outcome->done; }));
    EXPECT_EQ(outcome->status, 200);
    // The first eight bytes of the body must be the PNG file signature.
    EXPECT_EQ(outcome->body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));

    const json logged = loggedRequests("/download/drawBarCode");
    ASSERT_EQ(logged.size(), 1u);
    const std::string target = logged[0].value("target", "");
    // If the pin were escaped twice, each percent sign would become %25 and this single-escaped
    // form would not be found; the trailing ampersand makes sure the value ends there.
    EXPECT_NE(target.find("qhAccount=%E6%9D%8E%E6%98%A5%E8%8A%B1&"), std::string::npos) << target;
    EXPECT_NE(target.find("cooperationCode=" + code + "&"), std::string::npos) << target;
}

// A station code the home reply never stored goes out as "(null)": the gateway reads the
// argument list and refuses it as another station's, with an envelope the screen can show.
TEST_F(CatalogueEndToEndTest, AMissingStationCodeReachesTheGatewayAsNullAndIsRefused)
{
    control("DELETE", "/control/requests");
    const auto reply = send(DeliveryNetAPI::getUnconfirmFeeSum(std::nullopt, "CURRENTMONTH"));
    ASSERT_TRUE(reply) << "the gateway answers with an envelope";
    EXPECT_FALSE(HVKReplyEnvelope::isSuccess(reply));
    EXPECT_EQ(HVKReplyEnvelope::code(reply), static_cast<long>(backend::ReplyCode::NotPermitted)) << reply->dump();
    EXPECT_FALSE(reply->value("msg", "").empty());

    const json logged = loggedRequests("/mvc/rpxHttpGWP");
    ASSERT_EQ(logged.size(), 1u);
    // A missing station code must appear as the literal text "(null)" inside the JSON argument
    // list, not as a JSON null or an empty string.
    EXPECT_EQ(logged[0]["decoded"].value("param", ""), R"x(["(null)","CURRENTMONTH"])x");
}

} // namespace
