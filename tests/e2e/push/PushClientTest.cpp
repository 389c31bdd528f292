// The push client on the simulated phone against fieldlark-backend's push channel: the promoter
// logs in through the login screen, then the pickup store is opened (`initPickupData`), which
// connects the client through the phone's host map. Registration, heartbeats and reconnection on
// the virtual clock, acknowledgements, pickup tasks stored from category 60, the logout line,
// hostile lines, a final disconnect, a second user and the end of the application.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Common/push/QHHVKPush.h"
#include "Common/stores/MessageManager.h"
#include "Common/stores/PickupReceiverManager.h"
#include "app/MainTabBarVC.h"
#include "backend/push/PushChannel.h"
#include "platform/foundation/NSLog.h"
#include "platform/net/NetworkHostMap.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarItem.h"
#include "tests/app/LoginScreenSupport.h"

namespace fieldlark::test {
namespace {

using backend::PushRecords;
using nlohmann::json;

constexpr char kLiEscapedPin[] = "%E6%9D%8E%E6%98%A5%E8%8A%B1";

class PushClientTest : public LoginScreenTest {
protected:
    void SetUp() override
    {
        LoginScreenTest::SetUp();
        if (HasFatalFailure())
            return;
        // The configured push address, sent to the back-end's push port as the simulator does.
        platform::NetworkHostMap::shared().mapHost(ServiceConfig::defaults().pushHost(),
            ServiceConfig::defaults().pushPort(), ports_.push);
    }

    std::shared_ptr<PickupReceiverManager> store() const
    {
        return inApp([] { return PickupReceiverManager::sharedPickupReceiverManager(); });
    }

    // Logs in through the login screen, opens the pickup store and waits for the registration and
    // for the account's pending pickups, which the registration brings, to be stored and
    // acknowledged: the counts of each test start after them.
    void signInAndOpenStore(const std::string& account = "demo_promoter")
    {
        const size_t before = registrations().size();
        logInAs(account, "fieldlark123");
        inApp([&] { store()->initPickupData(); });
        ASSERT_TRUE(runUntil([&] { return registrations().size() == before + 1; }));
        ASSERT_TRUE(runUntil([&] { return acks().size() == records(PushRecords::Kind::Sent).size(); }));
        settle();
        pendingRows_ = storedTaskCount();
        pendingAcks_ = acks().size();
    }

    size_t pendingRows_ = 0;
    size_t pendingAcks_ = 0;

    json records(PushRecords::Kind kind) const { return server_->push().records().list(kind); }
    std::vector<json> received(const std::string& result) const
    {
        std::vector<json> lines;
        for (const auto& line : records(PushRecords::Kind::Received))
            if (line.value("result", "") == result)
                lines.push_back(line);
        return lines;
    }
    std::vector<json> registrations() const { return received("registered"); }
    size_t heartbeats() const { return received("heartbeat").size(); }
    size_t closedSessions() const
    {
        const auto events = records(PushRecords::Kind::Event);
        return std::count_if(events.begin(), events.end(),
            [](const json& e) { return e.value("event", "") == "closed"; });
    }
    std::vector<json> acks() const
    {
        const auto list = records(PushRecords::Kind::Ack);
        return { list.begin(), list.end() };
    }
    std::optional<json> ackOf(const std::string& uuid) const
    {
        for (const auto& ack : acks())
            if (ack.value("uuid", "") == uuid)
                return ack;
        return std::nullopt;
    }
    json sessions() const { return server_->push().sessions(); }

    // Runs what the client has under way without moving the virtual clock: whatever the timers
    // that fell due and the lines that came in have queued has run. A line the client sends is
    // counted on the back-end's record, which the test awaits.
    void settle() { ASSERT_TRUE(fieldlark::test::runUntilQuiet()); }
    // Moves the virtual clock and lets what fell due reach the back-end.
    void advance(double seconds)
    {
        platform::RunLoop::main().advance(seconds);
        settle();
    }

    json controlOk(const std::string& path, const json& body)
    {
        const auto reply = control("POST", path, body);
        EXPECT_TRUE(reply.value("ok", false)) << path << " " << reply.dump();
        return reply;
    }
    // A category-60 line carrying one pickup task; answers its uuid.
    std::string pushTask(const std::string& registerId, const json& task,
        std::optional<std::string> uuid = std::nullopt)
    {
        json body = { { "registerId", registerId }, { "socketCategory", 60 },
            { "jsonData", { { "socketCategory", 60 }, { "message", task.dump() } } } };
        if (uuid)
            body["uuid"] = *uuid;
        return controlOk("/control/push", body).value("uuid", "");
    }
    std::shared_ptr<PickupModel> storedTask(const std::string& waybill) const
    {
        return inApp([&] {
            const auto rows
                = platform::LKDBHelper::getUsingLKDBHelper()->search<PickupModel>({ "waybillCode = ?", { waybill } },
                    "", 0, 0);
            return rows.empty() ? nullptr : rows.front();
        });
    }
    bool awaitTask(const std::string& waybill)
    {
        return runUntil([&] { return storedTask(waybill) != nullptr; });
    }
    size_t storedTaskCount() const
    {
        return inApp(
            [] { return platform::LKDBHelper::getUsingLKDBHelper()->search<PickupModel>({}, "", 0, 0).size(); });
    }
    static size_t linesContaining(const platform::NSLogCapture& log, const std::string& text)
    {
        const auto lines = log.lines();
        return std::count_if(lines.begin(), lines.end(),
            [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    int64_t demoPromoterId()
    {
        for (const auto& account : control("GET", "/control/accounts").value("accounts", json::array()))
            if (account.value("account", "") == "demo_promoter")
                return account.value("id", int64_t { 0 });
        ADD_FAILURE() << "no demo_promoter";
        return 0;
    }
};

TEST_F(PushClientTest, TheClientRegistersOnceWithItsLineByteForByte)
{
    const struct {
        const char* account;
        const char* registerId;
    } cases[] = {
        { "demo_promoter", "demo_promoter" },
        { "li_chunhua", kLiEscapedPin },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        ASSERT_TRUE(control("POST", "/control/reset").value("ok", false));
        signInAndOpenStore(c.account);
        settle();
        const auto push = store()->push();
        ASSERT_TRUE(push);
        const std::string expected = std::string("{,\"registerId\":\"") + c.registerId
            + "\",\"registerAppId\":\"com.qh.hvk.fieldlarkmgr\",\"socketOptType\":\"1\",\"os\":\"iOS\",\"deviceId\":\""
            + push->deviceId() + "\"}";
        const auto lines = control("GET", "/control/push/received").value("received", json::array());
        ASSERT_EQ(lines.size(), 1u) << lines.dump();
        EXPECT_EQ(lines[0].value("line", ""), expected);
        EXPECT_EQ(lines[0].value("result", ""), "registered");
        EXPECT_EQ(sessions().size(), 1u);
        logOut();
    }
}

TEST_F(PushClientTest, HeartbeatsEverySixtySecondsAndOneTimerAfterThreeDrops)
{
    signInAndOpenStore();
    advance(59);
    EXPECT_EQ(heartbeats(), 0u);
    advance(1);
    ASSERT_TRUE(runUntil([&] { return heartbeats() == 1; }));
    EXPECT_NE(received("heartbeat")[0].value("line", "").find("\"socketOptType\":\"3\""), std::string::npos);
    advance(60);
    ASSERT_TRUE(runUntil([&] { return heartbeats() == 2; }));

    for (int drop = 1; drop <= 3; ++drop) {
        SCOPED_TRACE(drop);
        controlOk("/control/push/disconnect", { { "registerId", "demo_promoter" } });
        ASSERT_TRUE(runUntil([&] { return registrations().size() == static_cast<size_t>(1 + drop); }));
    }
    // 60 s on, the timer beats once and each of the three registrations' delayed starts fires it
    // once more; after them the one timer alone beats.
    advance(60);
    ASSERT_TRUE(runUntil([&] { return heartbeats() >= 6; }));
    settle();
    EXPECT_EQ(heartbeats(), 6u);
    advance(60);
    advance(60);
    ASSERT_TRUE(runUntil([&] { return heartbeats() >= 8; }));
    settle();
    EXPECT_EQ(heartbeats(), 8u);
    EXPECT_EQ(registrations().size(), 4u);
    EXPECT_EQ(sessions().size(), 1u);
}

TEST_F(PushClientTest, WhileRefusedADropIsRetriedAtOnceThenEveryTenSeconds)
{
    signInAndOpenStore();
    controlOk("/control/push/listening", { { "refuse", true } });
    platform::NSLogCapture log;
    controlOk("/control/push/disconnect", { { "registerId", "demo_promoter" } });
    // The drop, then the attempt made at once.
    ASSERT_TRUE(runUntil([&] { return linesContaining(log, "socketDidDisconnect:") == 2; }));
    advance(9);
    EXPECT_EQ(linesContaining(log, "socketDidDisconnect:"), 2u);
    advance(1);
    ASSERT_TRUE(runUntil([&] { return linesContaining(log, "socketDidDisconnect:") == 3; }));
    advance(10);
    ASSERT_TRUE(runUntil([&] { return linesContaining(log, "socketDidDisconnect:") == 4; }));
    EXPECT_EQ(linesContaining(log, "Error connecting"), 0u);
    EXPECT_EQ(registrations().size(), 1u);

    controlOk("/control/push/listening", { { "refuse", false } });
    advance(10);
    ASSERT_TRUE(runUntil([&] { return registrations().size() == 2; }));
    advance(30);
    EXPECT_EQ(linesContaining(log, "socketDidDisconnect:"), 4u);
    EXPECT_EQ(registrations().size(), 2u);
}

TEST_F(PushClientTest, ACategory60TaskIsStoredUnreadAndAcknowledged)
{
    signInAndOpenStore();
    const auto added = controlOk("/control/pickups",
        { { "waybillCode", "QJ-PUSH-1" }, { "customName", "刘大爷" }, { "promoterId", demoPromoterId() },
            { "push", true } });
    ASSERT_TRUE(added.value("delivered", false));
    const std::string uuid = added.value("uuid", "");
    ASSERT_TRUE(awaitTask("QJ-PUSH-1"));
    const auto row = storedTask("QJ-PUSH-1");
    EXPECT_EQ(row->appertainUser(), "demo_promoter");
    EXPECT_EQ(row->status(), 0);
    EXPECT_TRUE(row->unreadPickup());
    EXPECT_EQ(row->callPhoneNum(), 0);
    EXPECT_EQ(row->customName(), "刘大爷");
    EXPECT_DOUBLE_EQ(row->recordTime(), inApp([&] { return store()->getCurrentTime(); }));
    EXPECT_EQ(pendingRows_, 4u) << "the demo promoter's pending pickups came with the registration";
    EXPECT_EQ(storedTaskCount(), pendingRows_ + 1);

    ASSERT_TRUE(runUntil([&] { return ackOf(uuid).has_value(); }));
    const auto ack = *ackOf(uuid);
    EXPECT_EQ(ack.value("registerAppId", ""), "com.qh.hvk.fieldlarkmgr");
    EXPECT_EQ(ack.value("pin", ""), "demo_promoter");
    EXPECT_EQ(ack.value("type", ""), "2");
    EXPECT_EQ(ack.value("socketCategory", ""), "60");
    EXPECT_TRUE(ack.value("known", false));

    // A task the service sends as picked up is stored to pick up, but not unread.
    pushTask("demo_promoter", { { "waybillCode", "QJ-PUSH-2" }, { "status", 1 }, { "customName", "张桂兰" } });
    ASSERT_TRUE(awaitTask("QJ-PUSH-2"));
    EXPECT_EQ(storedTask("QJ-PUSH-2")->status(), 0);
    EXPECT_FALSE(storedTask("QJ-PUSH-2")->unreadPickup());

    // The promoter finishes the first task; the service hands it out anew with a second push,
    // which puts it back to pick up, unread.
    const auto finished = storedTask("QJ-PUSH-1");
    finished->setStatus(1);
    finished->setUnreadPickup(false);
    inApp([&] { store()->updatePickupModel(finished); });
    ASSERT_EQ(inApp([&] { return store()->getUnreadPickupNumber(); }), static_cast<int>(pendingRows_));
    const std::string again
        = pushTask("demo_promoter", { { "waybillCode", "QJ-PUSH-1" }, { "status", 0 }, { "customName", "别人" } });
    ASSERT_TRUE(runUntil([&] { return storedTask("QJ-PUSH-1")->customName() == "别人"; }));
    ASSERT_TRUE(runUntil([&] { return ackOf(again).has_value(); }));
    const auto replaced = storedTask("QJ-PUSH-1");
    EXPECT_EQ(replaced->status(), 0);
    EXPECT_TRUE(replaced->unreadPickup());
    EXPECT_EQ(inApp([&] { return store()->getUnreadPickupNumber(); }), static_cast<int>(pendingRows_) + 1)
        << "the pending ones and the task handed out anew";
}

TEST_F(PushClientTest, HostileLinesAreSurvivedAndTheNextTaskIsStored)
{
    signInAndOpenStore();
    const auto jsonDataLine = [](const json& jsonData, const char* uuid = "hostile") {
        json line = { { "socketCategory", 60 }, { "jsonData", jsonData } };
        if (uuid)
            line["uuid"] = uuid;
        return line.dump() + "\n";
    };
    const json followUp = { { "socketCategory", 60 }, { "message", json { { "waybillCode", "QJ-NOUUID" } }.dump() } };
    const struct {
        const char* name;
        json raw; // {"text": ...} or {"base64": ...}
        bool acknowledged;
        bool reconnects;
        const char* stores;
    } cases[] = {
        { "not JSON", { { "text", "this is not JSON\n" } }, false, false, nullptr },
        { "a JSON array", { { "text", "[{\"uuid\":\"hostile\",\"socketCategory\":60}]\n" } }, false, false, nullptr },
        { "invalid UTF-8", { { "base64", "eyJ1dWlkIjoiaG9zdGlsZSIsInNvY2tldENhdGVnb3J5Ijo2MCwianNvbkRhdGEiOiL/In0K" } },
            false, false, nullptr },
        { "jsonData not JSON", { { "text", jsonDataLine("{\"socketCategory\":60,") } }, true, false, nullptr },
        { "jsonData a JSON list", { { "text", jsonDataLine("[{\"socketCategory\":60}]") } }, true, false, nullptr },
        { "jsonData an object, not a text", { { "text", jsonDataLine(json { { "socketCategory", 60 } }) } }, true,
            false, nullptr },
        { "no uuid", { { "text", jsonDataLine(followUp.dump(), nullptr) } }, false, false, "QJ-NOUUID" },
        { "message missing", { { "text", jsonDataLine(json { { "socketCategory", 60 } }.dump()) } }, true, false,
            nullptr },
        { "message not JSON",
            { { "text", jsonDataLine(json { { "socketCategory", 60 }, { "message", "{\"waybillCode\":" } }.dump()) } },
            true, false, nullptr },
        { "message not an object",
            { { "text", jsonDataLine(json { { "socketCategory", 60 }, { "message", "[\"QJ-X\"]" } }.dump()) } }, true,
            false, nullptr },
        { "100 KiB without a line feed", { { "text", std::string(100 * 1024, '{') } }, false, true, nullptr },
    };
    size_t expectedAcks = 0;
    size_t expectedRows = 0;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t registered = registrations().size();
        json raw = c.raw;
        raw["registerId"] = "demo_promoter";
        ASSERT_TRUE(controlOk("/control/push/raw", raw).value("delivered", false));
        if (c.reconnects) {
            ASSERT_TRUE(runUntil([&] { return registrations().size() == registered + 1; }));
        }
        const std::string waybill = "QJ-AFTER-" + std::to_string(index++);
        const std::string uuid = pushTask("demo_promoter", { { "waybillCode", waybill } });
        ASSERT_TRUE(awaitTask(waybill));
        ASSERT_TRUE(runUntil([&] { return ackOf(uuid).has_value(); }));
        expectedAcks += (c.acknowledged ? 1 : 0) + 1;
        expectedRows += (c.stores ? 1 : 0) + 1;
        if (c.stores) {
            EXPECT_TRUE(storedTask(c.stores));
        }
        EXPECT_EQ(storedTaskCount(), pendingRows_ + expectedRows);
        EXPECT_EQ(registrations().size(), registered + (c.reconnects ? 1 : 0));
    }
    settle();
    EXPECT_EQ(acks().size(), pendingAcks_ + expectedAcks);
}

// After a logout line the client reads no later line of that connection: a task sent behind it is
// neither stored nor acknowledged there. The service keeps the unacknowledged task and sends it
// again when the client has reconnected and registered, and the new connection reads it.
TEST_F(PushClientTest, ALogoutLineLogsOutAndNoLaterLineIsReadUntilTheConnectionOpensAgain)
{
    signInAndOpenStore();
    ASSERT_TRUE(inApp([] { return MessageManager::sharedMessageManager()->isPolling(); }));
    const auto badge = [&] { return app->rootVC()->messageNav()->tabBarItem()->badgeValue(); };
    ASSERT_TRUE(runUntil([&] { return badge().has_value(); }));
    const auto logout = controlOk("/control/push",
        { { "registerId", "demo_promoter" }, { "socketCategory", -10 }, { "jsonData", json::object() } });
    ASSERT_TRUE(runUntil([&] { return showsLogin(); }));
    EXPECT_FALSE(inApp([] { return MessageManager::sharedMessageManager()->isPolling(); }));
    EXPECT_FALSE(badge());
    ASSERT_TRUE(runUntil([&] { return ackOf(logout.value("uuid", "")).has_value(); }));
    EXPECT_EQ(ackOf(logout.value("uuid", ""))->value("socketCategory", ""), "-10");

    const auto added = controlOk("/control/pickups",
        { { "waybillCode", "QJ-AFTER-LOGOUT" }, { "customName", "刘大爷" }, { "promoterId", demoPromoterId() },
            { "push", true } });
    ASSERT_TRUE(added.value("delivered", false));
    const std::string first = added.value("uuid", "");
    const auto written = [&](const std::string& uuid) {
        for (const auto& event : records(PushRecords::Kind::Event))
            if (event.value("event", "") == "written" && event.value("line", "").find(uuid) != std::string::npos)
                return true;
        return false;
    };
    // The line is on the client's side of the connection when the service drops it.
    ASSERT_TRUE(runUntil([&] { return written(first); }));
    controlOk("/control/push/disconnect", { { "registerId", "demo_promoter" } });
    ASSERT_TRUE(runUntil([&] { return registrations().size() == 2; }));

    // The registration brings the task again, under a new uuid, and this connection reads it.
    ASSERT_TRUE(awaitTask("QJ-AFTER-LOGOUT"));
    std::vector<std::string> sent;
    for (const auto& line : records(PushRecords::Kind::Sent))
        if (line.value("line", "").find("QJ-AFTER-LOGOUT") != std::string::npos)
            sent.push_back(line.value("uuid", ""));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], first);
    ASSERT_TRUE(runUntil([&] { return ackOf(sent[1]).has_value(); }));
    // Read, the first line would have been acknowledged before the drop, long before this one.
    EXPECT_FALSE(ackOf(first).has_value());
    EXPECT_EQ(storedTask("QJ-AFTER-LOGOUT")->appertainUser(), "demo_promoter");
}

TEST_F(PushClientTest, DisconnectingTheClientIsFinalUntilItConnectsAgain)
{
    signInAndOpenStore();
    platform::NSLogCapture log;
    inApp([&] { app->pickupReceiverManagerDisconnect(); });
    ASSERT_TRUE(runUntil([&] { return closedSessions() == 1 && sessions().empty(); }));
    for (int step = 0; step < 12; ++step)
        advance(10);
    EXPECT_EQ(registrations().size(), 1u);
    EXPECT_EQ(heartbeats(), 0u);
    EXPECT_EQ(linesContaining(log, "Error connecting"), 0u);
    EXPECT_EQ(linesContaining(log, "socketDidDisconnect:"), 0u);
    EXPECT_FALSE(inApp([&] { return store()->push()->isConnected(); }));

    inApp([&] { store()->pickupReceiverConnect(); });
    ASSERT_TRUE(runUntil([&] { return registrations().size() == 2; }));
    advance(60);
    ASSERT_TRUE(runUntil([&] { return heartbeats() == 1; }));
}

// The client of the first user would go on registering with his pin: his pickup tasks, customers'
// names and telephone numbers with them, would be stored under her account, and hers would never
// arrive. She gets a client of her own; his is ended.
TEST_F(PushClientTest, ASecondUserGetsAClientOfHerOwn)
{
    signInAndOpenStore("demo_promoter");
    const auto first = store()->push();
    logOut();
    signInAndOpenStore("li_chunhua");
    EXPECT_NE(store()->push(), first);
    EXPECT_EQ(store()->push()->registerId(), kLiEscapedPin);
    EXPECT_TRUE(first->delegate().expired());
    EXPECT_FALSE(first->isConnected());
    ASSERT_TRUE(runUntil([&] { return sessions().size() == 1; }));
    EXPECT_EQ(sessions()[0].value("registerId", ""), kLiEscapedPin);

    const auto toHim = controlOk("/control/push",
        { { "registerId", "demo_promoter" }, { "socketCategory", 60 },
            { "jsonData", { { "socketCategory", 60 }, { "message", json { { "waybillCode", "QJ-HIS" } }.dump() } } } });
    EXPECT_FALSE(toHim.value("delivered", true));
    pushTask(kLiEscapedPin, { { "waybillCode", "QJ-HERS" } });
    ASSERT_TRUE(awaitTask("QJ-HERS"));
    EXPECT_EQ(storedTask("QJ-HERS")->appertainUser(), "li_chunhua");
    EXPECT_FALSE(storedTask("QJ-HIS"));

    // Her next opening keeps her client.
    const auto hers = store()->push();
    inApp([&] { store()->initPickupData(); });
    settle();
    EXPECT_EQ(store()->push(), hers);
    EXPECT_EQ(registrations().size(), 2u);
}

TEST_F(PushClientTest, AUuidWithQueryCharactersIsAcknowledgedAsItIs)
{
    signInAndOpenStore();
    const std::string uuid = "a&socketCategory=99#x";
    EXPECT_EQ(pushTask("demo_promoter", { { "waybillCode", "QJ-SPECIAL" } }, uuid), uuid);
    ASSERT_TRUE(awaitTask("QJ-SPECIAL"));
    ASSERT_TRUE(runUntil([&] { return ackOf(uuid).has_value(); }));
    const auto ack = *ackOf(uuid);
    EXPECT_EQ(ack.value("socketCategory", ""), "60");
    EXPECT_EQ(ack.value("registerId", ""), "demo_promoter");
    EXPECT_EQ(acks().size(), pendingAcks_ + 1);
}

TEST_F(PushClientTest, WithoutADelegateLinesAreStillAcknowledgedAndReadOn)
{
    signInAndOpenStore();
    const auto push = store()->push();
    push->setDelegate({});
    const std::string first = pushTask("demo_promoter", { { "waybillCode", "QJ-NOBODY" } });
    ASSERT_TRUE(runUntil([&] { return ackOf(first).has_value(); }));
    // Reading went on: the delegate set again gets the next line.
    inApp([&] { store()->initPickupData(); });
    EXPECT_EQ(store()->push(), push);
    pushTask("demo_promoter", { { "waybillCode", "QJ-SOMEBODY" } });
    ASSERT_TRUE(awaitTask("QJ-SOMEBODY"));
    EXPECT_FALSE(storedTask("QJ-NOBODY"));
    EXPECT_EQ(registrations().size(), 1u);
}

TEST_F(PushClientTest, TerminatingTheApplicationClosesTheConnection)
{
    signInAndOpenStore();
    phone->terminateApplication(FieldlarkApplication::bundleIdentifier);
    ASSERT_TRUE(runUntil([&] { return closedSessions() == 1 && sessions().empty(); }));
    const size_t lines = records(PushRecords::Kind::Received).size();
    for (int step = 0; step < 12; ++step)
        advance(10);
    EXPECT_EQ(records(PushRecords::Kind::Received).size(), lines);
    EXPECT_EQ(closedSessions(), 1u);
}

} // namespace
} // namespace fieldlark::test
