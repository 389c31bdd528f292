/*
 * Tests the push channel end to end: a line client connects to the push port, sends a registration
 * line, and then reads pushed messages back as one JSON line each, while the control port pushes,
 * lists sessions and records, and the delivery service takes acknowledgements over HTTP. The
 * fixture never sleeps to let the server catch up; it waits on the channel's records of received
 * lines and events, each with a five-second limit. A registration always brings the account's
 * unacknowledged pickup tasks first, so tests drain them before reading anything they push
 * themselves. The fixture's reset restores the acknowledgements, the listening switch and the
 * recorded uploads.
 */
#include "tests/backend/BackendFixture.h"
#include "tests/backend/LineClient.h"

#include "backend/push/PushChannel.h"

#include <atomic>
#include <future>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace backend::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

class PushChannelTest : public BackendFixture {
protected:
    // Writing a line returns before the server has processed it, so this polls the received
    // records for that identifier's "registered" result and returns false after five seconds;
    // callers ASSERT on the result.
    bool waitRegistered(const std::string& registerId)
    {
        return server_->push().records().waitFor(
            PushRecords::Kind::Received,
            [&](const json& r) {
                return r.value("registerId", "") == registerId && r.value("result", "") == "registered";
            },
            5s);
    }

    // A registration first brings the account's pending pickup tasks that no phone has
    // acknowledged: the demo promoter's four, one for each other promoter.
    static constexpr size_t kDemoPendingPickups = 4;
    // These lines have to be drained before a test reads its own push, or the next readLine would
    // return a queued pickup instead. An ASSERT in here returns only from this helper, not from
    // the calling test.
    void readPendingPickups(LineClient& client, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const auto line = client.readLine();
            ASSERT_TRUE(line.has_value()) << i;
            EXPECT_EQ(parseJson(*line)["socketCategory"], 60) << *line;
        }
    }
};

TEST_F(PushChannelTest, RegisteredClientReceivesMessageAndItsAcknowledgementIsRecorded)
{
    LineClient client(ports_.push);
    ASSERT_TRUE(client.connected());
    // The order of steps matters here: register, wait until the server has taken the registration,
    // then drain the four pending pickups before pushing anything.
    ASSERT_TRUE(client.write(registrationLine("demo_promoter", "DEVICE1")));
    ASSERT_TRUE(waitRegistered("demo_promoter"));
    readPendingPickups(client, kDemoPendingPickups);

    // The message value is itself JSON inside a text, and jsonData reaches the client as a text
    // too, so reading it back takes three parses.
    const json sent = control("POST", "/control/push",
        { { "registerId", "demo_promoter" }, { "socketCategory", 60 },
            { "jsonData", { { "socketCategory", 60 }, { "message", "{\"waybillCode\":\"QJ1\"}" } } } });
    ASSERT_EQ(sent["delivered"], true);
    const auto line = client.readLine();
    ASSERT_TRUE(line.has_value());
    const json message = parseJson(*line);
    ASSERT_TRUE(message.is_object());
    EXPECT_EQ(message["uuid"], sent["uuid"]);
    EXPECT_EQ(message["socketCategory"], 60);
    ASSERT_TRUE(message["jsonData"].is_string());
    const json payload = parseJson(message["jsonData"].get<std::string>());
    EXPECT_EQ(parseJson(payload["message"].get<std::string>())["waybillCode"], "QJ1");

    // The client's acknowledgement, escaped as a whole, on the delivery service.
    const std::string uuid = message["uuid"];
    // The local LineClient named client hides the fixture's client() method, so the call has to be
    // written this->client.
    auto ack = this->client(ports_.delivery)
                   ->Get("/message/reply?uuid=" + uuid
                       + "&registerAppId=com.qh.hvk.fieldlarkmgr&registerId=demo_promoter&type=2&socketCategory=60");
    ASSERT_TRUE(ack);
    EXPECT_EQ(parseJson(ack->body)["code"], 0);
    const json acks = control("GET", "/control/push/acks")["acks"];
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0]["uuid"], uuid);
    // The field known is true because the uuid matches a message the channel sent.
    EXPECT_EQ(acks[0]["known"], true);
    const json messages = control("GET", "/control/push/sent")["sent"];
    ASSERT_FALSE(messages.empty());
    // The acknowledgement is stamped on the most recent sent message.
    EXPECT_TRUE(messages.back().contains("acknowledgedAtMs"));
    // An acknowledgement of nothing is recorded as unknown.
    auto stray = this->client(ports_.delivery)->Get("/message/reply?uuid=NOPE&type=2");
    EXPECT_NE(parseJson(stray->body)["code"], 0);
}

TEST_F(PushChannelTest, EscapedChinesePinRegistersAndPickupTasksArePushed)
{
    const auto li = signIn("li_chunhua");
    // The register identifier is the signed-in account's PIN in escaped form, and waitRegistered
    // has to match that same escaped text.
    const std::string registerId = escape(li.pin);
    LineClient client(ports_.push);
    ASSERT_TRUE(client.write(registrationLine(registerId, "DEVICE2")));
    ASSERT_TRUE(waitRegistered(registerId));
    // This account has a single pending pickup, the one the demo promoter's comment above refers
    // to.
    readPendingPickups(client, 1);
    // With push set to true, adding the pickup also sends it to the registered session, and the
    // reply reports whether it was delivered.
    const json added = control("POST", "/control/pickups",
        { { "waybillCode", "QJ-PUSH-1" }, { "customName", "刘大爷" }, { "promoterId", li.accountId },
            { "goodsDetailList", "豆浆机 1台" }, { "push", true } });
    ASSERT_EQ(added["delivered"], true) << added.dump();
    const auto line = client.readLine();
    ASSERT_TRUE(line);
    const json payload = parseJson(parseJson(*line)["jsonData"].get<std::string>());
    EXPECT_EQ(payload["socketCategory"], 60);
    const json task = parseJson(payload["message"].get<std::string>());
    EXPECT_EQ(task["waybillCode"], "QJ-PUSH-1");
    EXPECT_EQ(task["customName"], "刘大爷");
    // The pushed task can then be finished by the promoter.
    EXPECT_EQ(parseJson(formCall("finishFetchOrder", li, { { "waybillCode", "QJ-PUSH-1" } })->body)["code"], 0);
}

TEST_F(PushChannelTest, OneSessionPerRegisterIdentifier)
{
    LineClient first(ports_.push);
    ASSERT_TRUE(first.write(registrationLine("demo_promoter", "OLD")));
    ASSERT_TRUE(waitRegistered("demo_promoter"));
    readPendingPickups(first, kDemoPendingPickups);
    LineClient second(ports_.push);
    ASSERT_TRUE(second.write(registrationLine("demo_promoter", "NEW")));
    // The first connection is closed when the second registers.
    EXPECT_FALSE(first.readLine().has_value());
    EXPECT_TRUE(first.closedByPeer());
    const json sessions = control("GET", "/control/push/sessions")["sessions"];
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]["deviceId"], "NEW");
    // Nothing was acknowledged: the new connection gets the pending tasks again.
    readPendingPickups(second, kDemoPendingPickups);
    // The push to the identifier now arrives on the second connection, which shows that the
    // session follows the newest registration.
    control("POST", "/control/push", { { "registerId", "demo_promoter" }, { "socketCategory", -10 } });
    const auto line = second.readLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(parseJson(*line)["socketCategory"], -10);
}

// Connections past the cap close the oldest that never registered: a registered phone keeps its
// session however many strangers connect.
TEST_F(PushChannelTest, ConnectionsPastTheCapDropTheOldestStranger)
{
    // The phone registers before any stranger connects, so it is the one connection that must
    // never be chosen to make room.
    LineClient phone(ports_.push);
    ASSERT_TRUE(phone.write(registrationLine("demo_promoter", "PHONE")));
    ASSERT_TRUE(waitRegistered("demo_promoter"));
    readPendingPickups(phone, kDemoPendingPickups);

    std::vector<std::unique_ptr<LineClient>> strangers;
    // Together with the phone, that makes kMaxSessions + 2 connections, enough to push the count
    // past the cap at least once.
    for (size_t i = 0; i < PushChannel::kMaxSessions + 1; ++i) {
        strangers.push_back(std::make_unique<LineClient>(ports_.push));
        ASSERT_TRUE(strangers.back()->connected());
    }
    // The first strangers made room for the last ones; the phone stayed.
    EXPECT_FALSE(strangers[0]->readLine().has_value());
    EXPECT_TRUE(strangers[0]->closedByPeer());
    const json sessions = control("GET", "/control/push/sessions")["sessions"];
    EXPECT_LE(sessions.size(), PushChannel::kMaxSessions);
    control("POST", "/control/push", { { "registerId", "demo_promoter" }, { "socketCategory", -10 } });
    const auto line = phone.readLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(parseJson(*line)["socketCategory"], -10);
}

TEST_F(PushChannelTest, InvalidLinesAreIgnoredAndTheConnectionGoesOn)
{
    LineClient client(ports_.push);
    // Each of these lines has to be recorded as ignored with a reason while the connection stays
    // open: text that is not JSON, broken JSON, bytes that are not UTF-8, a registration with the
    // option type "7", another application identifier, an unknown identifier, a heartbeat sent
    // before registering, and a blank line.
    const std::vector<std::string> hostile = {
        "not json\n",
        "{,,\"registerId\":\"demo_promoter\"}\n",
        "\xff\xfe\n",
        registrationLine("demo_promoter", "D", "7"),
        "{\"registerId\":\"demo_promoter\",\"registerAppId\":\"other.app\",\"socketOptType\":\"1\"}\n",
        registrationLine("nobody_at_all", "D"),
        registrationLine("demo_promoter", "D", "3"), // heartbeat before registration
        "\n",
    };
    for (const auto& line : hostile)
        ASSERT_TRUE(client.write(line));
    ASSERT_TRUE(client.write(registrationLine("demo_promoter", "D")));
    ASSERT_TRUE(waitRegistered("demo_promoter"));
    const json received = control("GET", "/control/push/received")["received"];
    // The received records keep the order of the writes, so entry i belongs to the i-th hostile
    // line, and the last entry is the registration that succeeded.
    ASSERT_EQ(received.size(), hostile.size() + 1);
    for (size_t i = 0; i < hostile.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(received[i]["result"], "ignored");
        EXPECT_FALSE(received[i].value("reason", "").empty());
    }
    // A valid heartbeat after registration counts.
    ASSERT_TRUE(client.write(registrationLine("demo_promoter", "D", "3")));
    EXPECT_TRUE(server_->push().records().waitFor(
        PushRecords::Kind::Received, [](const json& r) { return r.value("result", "") == "heartbeat"; }, 5s));
    // An endless line closes the connection instead of filling memory.
    LineClient flood(ports_.push);
    // The 64 KiB are written with no line feed at all, so the server never sees the end of a line.
    flood.write(std::string(64 * 1024, 'x'));
    EXPECT_FALSE(flood.readLine().has_value());
    EXPECT_TRUE(server_->push().records().waitFor(
        PushRecords::Kind::Event, [](const json& r) { return r.value("reason", "") == "line too long"; }, 5s));
}

TEST_F(PushChannelTest, RawBytesGoOutUnchangedAndRefusingKeepsOpenConnections)
{
    LineClient client(ports_.push);
    ASSERT_TRUE(client.write(registrationLine("demo_promoter", "D")));
    ASSERT_TRUE(waitRegistered("demo_promoter"));
    readPendingPickups(client, kDemoPendingPickups);

    // Text and Base64 bytes, no line feed added: the two writes read back as one line.
    EXPECT_EQ(control("POST", "/control/push/raw",
                  { { "registerId", "demo_promoter" }, { "text", "not json, " } })["delivered"],
        true);
    // The bytes field reports how many bytes the Base64 decoded to, not the length of the Base64
    // text.
    EXPECT_EQ(control("POST", "/control/push/raw",
                  { { "registerId", "demo_promoter" }, { "base64", "_-8K" } })["bytes"],
        3);
    // readLine returns the line without its line feed, and this shows that the text write and the
    // Base64 write reached the client together as one line.
    EXPECT_EQ(client.readLine(), std::string("not json, \xff\xef"));

    // Each of these bodies is refused with ok false before anything is sent.
    const struct {
        const char* name;
        json body;
    } refused[] = {
        { "no register identifier", { { "text", "x" } } },
        { "neither text nor base64", { { "registerId", "demo_promoter" } } },
        { "both", { { "registerId", "demo_promoter" }, { "text", "x" }, { "base64", "eA" } } },
        { "not Base64", { { "registerId", "demo_promoter" }, { "base64", "*" } } },
        { "text not a text", { { "registerId", "demo_promoter" }, { "text", 5 } } },
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(control("POST", "/control/push/raw", c.body)["ok"], false);
    }
    // A well-formed request to an identifier with no session is accepted but reports delivered
    // false, which is different from being refused.
    EXPECT_EQ(control("POST", "/control/push/raw", { { "registerId", "nobody" }, { "text", "x" } })["delivered"],
        false);
    // refuse has to be a boolean; the text "yes" is refused.
    EXPECT_EQ(control("POST", "/control/push/listening", { { "refuse", "yes" } })["ok"], false);

    // While refusing, new connections fail, but a session that is already open keeps receiving
    // pushes.
    EXPECT_EQ(control("POST", "/control/push/listening", { { "refuse", true } })["listening"], false);
    EXPECT_FALSE(LineClient(ports_.push).connected());
    // The open connection stays.
    control("POST", "/control/push", { { "registerId", "demo_promoter" }, { "socketCategory", 60 } });
    EXPECT_TRUE(client.readLine().has_value());

    EXPECT_EQ(control("POST", "/control/push/listening", { { "refuse", false } })["listening"], true);
    EXPECT_TRUE(LineClient(ports_.push).connected());
    // With no connection open at all, and through a reset.
    control("POST", "/control/push/disconnect", { { "registerId", "demo_promoter" } });
    EXPECT_FALSE(client.readLine().has_value());
    // Refusing still works when no connection is open at all.
    EXPECT_EQ(control("POST", "/control/push/listening", { { "refuse", true } })["ok"], true);
    EXPECT_EQ(control("POST", "/control/push/listening", { { "refuse", false } })["listening"], true);
    control("POST", "/control/push/listening", { { "refuse", true } });
    // The reset turns listening back on even though refusing was left on just before it.
    EXPECT_EQ(control("POST", "/control/reset")["ok"], true);
    EXPECT_EQ(control("GET", "/control/push/listening")["listening"], true);
    EXPECT_TRUE(LineClient(ports_.push).connected());
}

TEST_F(PushChannelTest, ARegistrationBringsThePendingPickupsNoPhoneHasAcknowledged)
{
    const auto demo = signIn("demo_promoter");
    // Each connection registers the same escaped PIN, so all three stand for one identifier and
    // share its pending pickups.
    const auto registerOnce = [&](LineClient& client) {
        EXPECT_TRUE(client.write(registrationLine(escape(demo.pin), "DEVICE")));
        EXPECT_TRUE(waitRegistered(escape(demo.pin)));
    };
    // Returns nothing when the connection closes or times out. A missing jsonData or message is
    // read as "{}", so a malformed line gives an empty waybill instead of throwing.
    const auto readTask = [](LineClient& client) -> std::optional<std::pair<std::string, std::string>> {
        const auto line = client.readLine();
        if (!line)
            return std::nullopt;
        const json message = parseJson(*line);
        const json payload = parseJson(message.value("jsonData", std::string("{}")));
        const json task = parseJson(payload.value("message", std::string("{}")));
        EXPECT_EQ(message["socketCategory"], 60);
        return std::make_pair(message.value("uuid", ""), task.value("waybillCode", ""));
    };

    // A task finished on another terminal is no longer pending and is not sent.
    ASSERT_EQ(control("POST", "/control/pickups/state", { { "waybillCode", "QJ50020015" }, { "state", 1 } })["ok"],
        true);
    // The connection is held through a pointer so it can be closed partway through the test with
    // reset.
    auto first = std::make_unique<LineClient>(ports_.push);
    registerOnce(*first);
    std::vector<std::pair<std::string, std::string>> sent;
    // One of the four pickups was marked as finished just above, so 4 - 1 = 3 lines are expected.
    for (size_t i = 0; i < kDemoPendingPickups - 1; ++i) {
        const auto task = readTask(*first);
        ASSERT_TRUE(task);
        sent.push_back(*task);
    }
    // The set would shrink if a waybill arrived twice, so a size of three proves that the three
    // tasks are distinct.
    std::set<std::string> waybills;
    for (const auto& [uuid, waybill] : sent)
        waybills.insert(waybill);
    EXPECT_EQ(waybills.size(), kDemoPendingPickups - 1) << "each task once";
    EXPECT_FALSE(waybills.count("QJ50020015"));

    // The phone acknowledges the first; the others stay pending.
    auto ack = this->client(ports_.delivery)->Get("/message/reply?uuid=" + sent[0].first + "&type=2&socketCategory=60");
    ASSERT_TRUE(ack);
    ASSERT_EQ(parseJson(ack->body)["code"], 0);
    // The first connection is closed before the second registers.
    first.reset();
    LineClient second(ports_.push);
    registerOnce(second);
    std::set<std::string> again;
    // Only 4 - 2 = 2 remain: one task was finished and one was acknowledged.
    for (size_t i = 0; i < kDemoPendingPickups - 2; ++i) {
        const auto task = readTask(second);
        ASSERT_TRUE(task);
        again.insert(task->second);
    }
    EXPECT_FALSE(again.count(sent[0].second)) << "an acknowledged task is not sent again";
    EXPECT_EQ(again.size(), kDemoPendingPickups - 2);
    // Nothing more comes: the next line is the control port's own message.
    const json marker
        = control("POST", "/control/push", { { "registerId", escape(demo.pin) }, { "socketCategory", -10 } });
    // If another pickup were still queued, it would be read before the marker, and the uuid check
    // would fail.
    const auto next = second.readLine();
    ASSERT_TRUE(next);
    EXPECT_EQ(parseJson(*next)["uuid"], marker["uuid"]);

    // A reset forgets every acknowledgement.
    EXPECT_EQ(control("POST", "/control/reset")["ok"], true);
    LineClient third(ports_.push);
    registerOnce(third);
    // All four lines come back, including the one marked as finished earlier, because the reset
    // undid that state as well.
    readPendingPickups(third, kDemoPendingPickups);
}

// The channel stops while another thread sends to a registered client, as the control port's
// handlers and the pickup pushes (on the channel's own thread) do. Nothing sent after the stop
// is delivered; under ThreadSanitizer (scripts/tsan.sh) an unordered stop fails the run.
TEST_F(PushChannelTest, SendingWhileTheChannelStopsDeliversNothingAfterTheStop)
{
    LineClient client(ports_.push);
    ASSERT_TRUE(client.write(registrationLine("demo_promoter", "D")));
    ASSERT_TRUE(waitRegistered("demo_promoter"));
    readPendingPickups(client, kDemoPendingPickups);

    PushChannel& push = server_->push();
    std::promise<void> firstSent;
    std::atomic<bool> stopped { false };
    // The sender pushes once, signals, and then keeps pushing until it sees the flag, so some of
    // its sends happen before the stop and some after it.
    std::thread sender([&] {
        push.send("demo_promoter", 60, "before");
        firstSent.set_value();
        while (!stopped.load())
            push.send("demo_promoter", 60, "during");
    });
    // Waiting here guarantees that at least one send happened while the channel was running,
    // before the stop can start.
    firstSent.get_future().wait();
    push.stop();
    // The flag is set only after stop returns, so the sender's last sends are made against a
    // channel that has already stopped; the join lets them finish before the checks below.
    stopped = true;
    sender.join();

    EXPECT_FALSE(push.send("demo_promoter", 60, "after").delivered);
    EXPECT_FALSE(push.sendRaw("demo_promoter", "after\n"));
    // Once the channel has stopped, setListening returns an error instead of changing anything.
    const auto refused = push.setListening(true);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->message, "push channel not started");
}

class PushIdleTest : public PushChannelTest {
protected:
    // Shortens the idle time-out that the fixture reports to 300 ms.
    std::chrono::milliseconds idleTimeout() const override { return 300ms; }
};

TEST_F(PushIdleTest, SilentConnectionsAreDropped)
{
    LineClient client(ports_.push);
    ASSERT_TRUE(client.write(registrationLine("demo_promoter", "D")));
    ASSERT_TRUE(waitRegistered("demo_promoter"));
    // The server closes the connection by itself; the read returns at the close, well before
    // the client's own five-second time-out. The pending pickups come first, as many of them as a
    // slow server wrote before its idle time ran out.
    size_t lines = 0;
    // The counter is compared before it is incremented, so up to four lines pass (0 to 3), and a
    // fifth line fails the test.
    while (const auto line = client.readLine())
        ASSERT_LT(lines++, kDemoPendingPickups) << *line;
    EXPECT_TRUE(client.closedByPeer());
    EXPECT_TRUE(server_->push().records().waitFor(
        PushRecords::Kind::Event, [](const json& r) { return r.value("reason", "") == "idle time-out"; }, 5s));
    // The dropped connection also takes its session with it.
    EXPECT_EQ(control("GET", "/control/push/sessions")["sessions"].size(), 0u);
}

} // namespace
} // namespace backend::testing
