// The message store on the simulated phone against fieldlark-backend: the notice polling that
// starts at login through the login screen, the badge of the messages tab, and the store's
// answers to broken, late and stale replies. The main run loop runs on a virtual clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Common/CurrentServerTimeManager.h"
#include "Common/stores/MessageManager.h"
#include "app/MainTabBarVC.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/foundation/NSLog.h"
#include "platform/libs/LKDBHelper.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarItem.h"
#include "tests/app/LoginScreenSupport.h"

namespace fieldlark::test {
namespace {

// Path of the notice-list request; noticeGets filters the back-end's request log by it, so the
// requests for both lists (noticeType 1 and 2) are counted together.
constexpr char kNoticePath[] = "/pzt/getNoticeList";
// Seconds between two polls on the virtual clock; the tests advance by it to make one poll fall
// due, or by one second less to show that none has yet.
constexpr double kPollInterval = 1800;

// Adds to the login-screen fixture readers for the messages tab's badge, the message store and the
// back-end's request log, and helpers that script notices and faults through the back-end's
// control endpoints.
class MessageStoreTest : public LoginScreenTest {
protected:
    // Answers nullopt while the tab shows no badge, which is what the logout test expects after
    // logging out.
    std::optional<std::string> badge() const { return app->rootVC()->messageNav()->tabBarItem()->badgeValue(); }

    std::shared_ptr<MessageManager> store() const
    {
        // The scope makes the simulated app's context current, so the shared store looked up is
        // the one of that app; it ends when the function returns.
        platform::ApplicationContext::Scope scope(phone->applicationContext(FieldlarkApplication::bundleIdentifier));
        return MessageManager::sharedMessageManager();
    }

    std::vector<backend::RequestLogEntry> noticeGets(uint64_t since) const
    {
        // Only requests logged after sequence number `since` and aimed at the notice path are
        // answered.
        return server_->requestLog().since(since, kNoticePath);
    }
    uint64_t lastSeq() const
    {
        // Taken before an action and passed to noticeGets, it limits the count to the requests
        // that action caused; an empty log answers 0, so every request counts.
        const auto all = server_->requestLog().since(0);
        return all.empty() ? 0 : all.back().seq;
    }

    // Waits until `count` notice GETs have been answered since `since`, then until the store has
    // handled every reply (the back-end logs a request before its reply reaches the phone).
    bool awaitNoticeGets(uint64_t since, size_t count)
    {
        // Both waits must succeed: the request count alone can be reached while a reply is still
        // on its way to the phone.
        return runUntil([&] { return noticeGets(since).size() >= count; }) && awaitPollReplies();
    }

    bool awaitPollReplies()
    {
        // Idle means no poll request is still in flight and the main operation queue has run
        // whatever the replies queued on it.
        return runUntil([&] {
            return store()->pollRequestsInFlight() == 0
                && platform::NSOperationQueue::mainQueue()->operationCount() == 0;
        });
    }

    static std::map<std::string, std::string> query(const backend::RequestLogEntry& entry)
    {
        std::map<std::string, std::string> fields;
        // Splits the query without decoding: "/pzt/getNoticeList?noticeType=1&lastRequestTime=0"
        // gives noticeType "1" and lastRequestTime "0"; no '?' gives an empty map, a pair without
        // '=' maps its whole text to "", and a repeated key keeps its last value.
        const auto mark = entry.target.find('?');
        if (mark == std::string::npos)
            return fields;
        std::stringstream pairs(entry.target.substr(mark + 1));
        std::string pair;
        while (std::getline(pairs, pair, '&')) {
            const auto equals = pair.find('=');
            fields[pair.substr(0, equals)] = equals == std::string::npos ? "" : pair.substr(equals + 1);
        }
        return fields;
    }

    void addNotice(const nlohmann::json& notice)
    {
        const auto reply = control("POST", "/control/notices", notice);
        // A fatal failure here only leaves this helper; the calling test must stop on its own.
        ASSERT_TRUE(reply.value("ok", false)) << reply.dump();
    }

    // A scripted fault of the services; answers its id.
    int64_t addFault(const nlohmann::json& fault)
    {
        const auto reply = control("POST", "/control/faults", fault);
        // EXPECT rather than ASSERT because the helper answers a value; on failure it answers id
        // 0.
        EXPECT_TRUE(reply.contains("id")) << reply.dump();
        return reply.value("id", int64_t { 0 });
    }
};

TEST_F(MessageStoreTest, LoginPollsBothListsAndTheBadgeCountsTheUnreadNoticesThenEvery1800Seconds)
{
    const uint64_t before = lastSeq();
    logInAs("demo_promoter", "fieldlark123");
    // Two GETs, one per list, are awaited before any field is checked.
    ASSERT_TRUE(awaitNoticeGets(before, 2));
    auto gets = noticeGets(before);
    ASSERT_EQ(gets.size(), 2u);
    // Both are sent at once, list 1 first; over two connections they may reach the server in
    // either order.
    std::sort(gets.begin(), gets.end(),
        [](const auto& a, const auto& b) { return query(a).at("noticeType") < query(b).at("noticeType"); });
    // After the sort by the noticeType text ("1" before "2"), index 0 is the announcements and
    // index 1 the system messages.
    const char* types[] = { "1", "2" };
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gets[i].method, "GET");
        const auto fields = query(gets[i]);
        EXPECT_EQ(fields.at("noticeType"), types[i]);
        // A first login has no stored query time, so both lists are asked from 0.
        EXPECT_EQ(fields.at("lastRequestTime"), "0");
        for (const char* common : { "qhAccount", "clientVersion", "client", "remoteIp" })
            EXPECT_TRUE(fields.count(common)) << common;
        // value_or("?") keeps a missing stored value from matching a missing header.
        EXPECT_EQ(gets[i].header("pin"), stored("pin").value_or("?"));
        EXPECT_EQ(gets[i].header("tgt"), stored("tgt").value_or("?"));
        EXPECT_EQ(gets[i].header("wsKey"), "");
    }
    EXPECT_EQ(badge(), "8") << "5 announcements and 3 system messages; withdrawn and old ones absent";
    // The two replies come back in either order; the record keeps the query time of the one read last.
    std::string queryTime;
    {
        // The query time is read in the app's context, inside its own block so the scope ends
        // before the back-end's replies are parsed.
        platform::ApplicationContext::Scope scope(phone->applicationContext(FieldlarkApplication::bundleIdentifier));
        queryTime = CurrentServerTimeManager::sharedCurrentServerTimeManager()->getMessageLastRequestTime();
    }
    std::set<std::string> replied;
    for (const auto& get : gets)
        replied.insert(nlohmann::json::parse(get.responseBody)["data"]["queryTime"].dump());
    EXPECT_TRUE(replied.count(queryTime)) << queryTime;

    const uint64_t afterFirst = lastSeq();
    // 1,799 seconds pass without a poll; the notice added then arrives with the poll that the last
    // second sets off, taking the badge from 8 to 9.
    platform::RunLoop::main().advance(kPollInterval - 1);
    EXPECT_TRUE(noticeGets(afterFirst).empty()) << "nothing before 1,800 s";
    addNotice({ { "title", "新公告" }, { "txtContent", "正文" }, { "noticeType", 1 }, { "channel", 1 } });
    platform::RunLoop::main().advance(1);
    ASSERT_TRUE(awaitNoticeGets(afterFirst, 2));
    for (const auto& get : noticeGets(afterFirst))
        EXPECT_EQ(query(get).at("lastRequestTime"), queryTime);
    EXPECT_EQ(badge(), "9");
}

TEST_F(MessageStoreTest, LogoutStopsThePollingAndEachAccountCountsItsOwnRows)
{
    uint64_t mark = lastSeq();
    logInAs("demo_promoter", "fieldlark123");
    ASSERT_TRUE(awaitNoticeGets(mark, 2));
    EXPECT_EQ(badge(), "8");

    logOut();
    EXPECT_EQ(badge(), std::nullopt);
    mark = lastSeq();
    // Two whole intervals pass, so a timer left running after logout would have polled at least
    // once.
    platform::RunLoop::main().advance(2 * kPollInterval);
    EXPECT_TRUE(noticeGets(mark).empty()) << "no poll after logout";

    logInAs("li_chunhua", "fieldlark123");
    ASSERT_TRUE(awaitNoticeGets(mark, 2)) << "login polls at once";
    // Her badge counts only the rows that moved to her account.
    EXPECT_EQ(badge(), "5") << "kinds 1, 3 and 4 move to her; broadcasts stay with him";

    logOut();
    mark = lastSeq();
    logInAs("demo_promoter", "fieldlark123");
    ASSERT_TRUE(awaitNoticeGets(mark, 2));
    // Back on his account after the moves, his badge counts the rows left to him.
    EXPECT_EQ(badge(), "4");
}

TEST_F(MessageStoreTest, ABrokenReplyChangesNothingAndTheNextPollAsksBothListsFromTheEarlierTime)
{
    static const struct {
        const char* name;
        nlohmann::json fault;
        const char* logged;
    } cases[] = {
        { "an HTML body", { { "body", "<html>busy</html>" }, { "contentType", "text/html" } },
            "message reply refused" },
        { "code 1", { { "body", R"({"code": 1, "msg": "忙", "data": {"queryTime": 5, "notices": []}})" } },
            "message reply refused" },
        { "no code", { { "body", R"({"data": {"queryTime": 5, "notices": []}})" } }, "message reply refused" },
        { "data not an object", { { "body", R"({"code": 0, "data": [1, 2]})" } }, "message reply refused" },
        { "no queryTime", { { "body", R"({"code": 0, "data": {"notices": []}})" } }, "message reply refused" },
        { "notices not a list", { { "body", R"({"code": 0, "data": {"queryTime": 5, "notices": {"id": 1}}})" } },
            "message reply refused" },
        { "a dropped connection", { { "drop", true } }, "message error = '" },
    };
    uint64_t mark = lastSeq();
    logInAs("demo_promoter", "fieldlark123");
    ASSERT_TRUE(awaitNoticeGets(mark, 2));
    int unread = 8;
    ASSERT_EQ(badge(), std::to_string(unread));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fault = c.fault;
        fault["path"] = kNoticePath;
        // Two servings, so both requests of the next poll get the broken reply.
        fault["times"] = 2;
        addFault(fault);
        addNotice({ { "title", std::string("公告 ") + c.name }, { "txtContent", "x" }, { "noticeType", 1 },
            { "channel", 1 } });
        platform::NSLogCapture log;
        mark = lastSeq();
        platform::RunLoop::main().advance(kPollInterval);
        ASSERT_TRUE(awaitNoticeGets(mark, 2));
        EXPECT_EQ(badge(), std::to_string(unread)) << "nothing stored, badge unchanged";
        EXPECT_TRUE(log.contains(c.logged));

        // The broken poll's query time is read from its first request; the next poll must ask both
        // lists from that same time.
        const std::string askedWhenBroken = query(noticeGets(mark).front()).at("lastRequestTime");
        mark = lastSeq();
        platform::RunLoop::main().advance(kPollInterval);
        ASSERT_TRUE(awaitNoticeGets(mark, 2));
        for (const auto& get : noticeGets(mark))
            EXPECT_EQ(query(get).at("lastRequestTime"), askedWhenBroken) << "asked again from the earlier time";
        // Each case adds one notice, so the badge grows by one per case once a good reply comes.
        EXPECT_EQ(badge(), std::to_string(++unread)) << "the notice arrives with the next good reply";
    }
}

TEST_F(MessageStoreTest, WhenOneListFailsTheQueryTimeStaysAndTheOtherListsRowsDoNotDouble)
{
    uint64_t mark = lastSeq();
    logInAs("demo_promoter", "fieldlark123");
    ASSERT_TRUE(awaitNoticeGets(mark, 2));
    ASSERT_EQ(badge(), "8");
    // One request of the next poll fails, the other succeeds.
    addNotice({ { "title", "系统通知" }, { "txtContent", "x" }, { "noticeType", 2 }, { "channel", 2 } });
    addNotice({ { "title", "公告" }, { "txtContent", "x" }, { "noticeType", 1 }, { "channel", 1 } });
    // One serving: only the request that reaches the server first is dropped, whichever list it
    // asks for.
    addFault({ { "path", kNoticePath }, { "drop", true }, { "times", 1 } });
    mark = lastSeq();
    platform::RunLoop::main().advance(kPollInterval);
    ASSERT_TRUE(awaitNoticeGets(mark, 2));
    const auto broken = noticeGets(mark);
    const std::string askedFrom = query(broken.front()).at("lastRequestTime");

    mark = lastSeq();
    platform::RunLoop::main().advance(kPollInterval);
    ASSERT_TRUE(awaitNoticeGets(mark, 2));
    for (const auto& get : noticeGets(mark))
        EXPECT_EQ(query(get).at("lastRequestTime"), askedFrom) << "the query time moved only when both lists were read";
    // From 8, the two new notices make 10; a list that was read twice still counts its notice
    // once.
    EXPECT_EQ(badge(), "10") << "both new notices once each";
}

TEST_F(MessageStoreTest, AReadMarkSticksOnAnOldRowAndTheNextLoginPurgesRowsOlderThan30Days)
{
    uint64_t mark = lastSeq();
    logInAs("demo_promoter", "fieldlark123");
    ASSERT_TRUE(awaitNoticeGets(mark, 2));
    const auto announcements = store()->getAllMessageModelWithType(1);
    ASSERT_FALSE(announcements.empty());
    const int id = announcements.front()->messageID();
    logOut();
    // 31 days in milliseconds is 2,678,400,000, past the range of a 32-bit int, hence the long
    // long factor.
    const auto moved = control("POST", "/control/clock", { { "advanceMs", 31LL * 24 * 3600 * 1000 } });
    ASSERT_FALSE(moved.contains("error")) << moved.dump();

    // This login's purge still judges by the previous login's server time.
    mark = lastSeq();
    logInAs("demo_promoter", "fieldlark123");
    ASSERT_TRUE(awaitNoticeGets(mark, 2));
    // Answers the announcement with the remembered id, or an empty pointer once it is no longer
    // listed.
    const auto listed = [&] {
        for (const auto& row : store()->getAllMessageModelWithType(1)) {
            if (row->messageID() == id)
                return row;
        }
        return std::shared_ptr<MsgModel>();
    };
    const auto row = listed();
    ASSERT_TRUE(row) << "still listed";
    const int unreadBefore = store()->getUnreadMessageNumber();
    row->setUnreadMessage(false);
    store()->updateMsgModel(row);
    // Unread count falls by exactly one for the old row marked read.
    EXPECT_EQ(store()->getUnreadMessageNumber(), unreadBefore - 1) << "a read mark is stored whatever the row's age";

    logOut();
    logInAs("demo_promoter", "fieldlark123");
    EXPECT_TRUE(runUntil([&] { return !listed(); })) << "the next login's purge removes it";
}

TEST_F(MessageStoreTest, AReplyOfAnEarlierLoginIsDroppedWhole)
{
    // demo_promoter's announcements reply is held back past his logout and li_chunhua's login.
    const int64_t held = addFault({ { "path", kNoticePath }, { "hold", true }, { "times", 1 } });
    uint64_t mark = lastSeq();
    typeCredentials("demo_promoter", "fieldlark123");
    tapLogin();
    ASSERT_TRUE(runUntil([&] { return showsTabs(); }));
    // His system-message reply comes back at once; the announcements are still on their way.
    ASSERT_TRUE(runUntil([&] { return noticeGets(mark).size() >= 1; }));
    logOut();
    mark = lastSeq();
    logInAs("li_chunhua", "fieldlark123");
    // Her two lists are answered. The store is not waited on to fall idle: his request is still in
    // flight until it is released, and the wait would last until it timed out.
    ASSERT_TRUE(runUntil([&] { return noticeGets(mark).size() >= 2; }));
    // Let the held reply land.
    releaseHeld(held);
    // noticeGets(0) counts every notice request: his two and her two make 4.
    ASSERT_TRUE(runUntil([&] { return noticeGets(0).size() >= 4; }));
    ASSERT_TRUE(awaitPollReplies());
    // Only her six rows count; his held reply is dropped whole on arrival.
    EXPECT_EQ(badge(), "6") << "his notice 1007 is not stored for anybody";
    EXPECT_EQ(store()->getAllMessageModelWithType(1).size() + store()->getAllMessageModelWithType(2).size(),
        static_cast<size_t>(6));
}

TEST_F(MessageStoreTest, TenThousandNoticesAreStoredOffTheMainThreadWhileTapsAreAnswered)
{
    uint64_t mark = lastSeq();
    logInAs("demo_promoter", "fieldlark123");
    ASSERT_TRUE(awaitNoticeGets(mark, 2));
    ASSERT_EQ(badge(), "8");
    const auto gets = noticeGets(mark);
    ASSERT_FALSE(gets.empty());
    // With no callback and exceptions off, an unparsable body yields a discarded value, which the
    // is_object check then rejects.
    nlohmann::json reply = nlohmann::json::parse(gets.front().responseBody, nullptr, false);
    ASSERT_TRUE(reply.is_object() && reply["data"]["notices"].is_array() && !reply["data"]["notices"].empty());
    // One reply of 10,000 new broadcast messages, made from a notice the service sent; whichever
    // list's request it answers, they go to the system messages.
    const nlohmann::json model = reply["data"]["notices"][0];
    nlohmann::json notices = nlohmann::json::array();
    // Ids 500000 to 509999, all typed 2, so every copy is stored as a system message.
    for (int i = 0; i < 10000; ++i) {
        nlohmann::json notice = model;
        notice["id"] = 500000 + i;
        notice["noticeType"] = 2;
        notice["title"] = "通知 " + std::to_string(i);
        notices.push_back(std::move(notice));
    }
    reply["data"]["notices"] = std::move(notices);
    // One serving: only the next notice GET is answered with the big body.
    addFault({ { "path", kNoticePath }, { "method", "GET" }, { "body", reply.dump() },
        { "contentType", "application/json" }, { "times", 1 } });

    // The database is held busy from another thread, so the storing is certainly under way, and
    // waiting, while the taps below are made.
    std::shared_ptr<platform::LKDBHelper> database;
    {
        platform::ApplicationContext::Scope scope(appContext());
        database = platform::LKDBHelper::getUsingLKDBHelper();
    }
    // held is signalled once the other thread has begun its transaction; release lets that
    // transaction end.
    const auto held = platform::DispatchSemaphore::create(0);
    const auto release = platform::DispatchSemaphore::create(0);
    {
        platform::ApplicationContext::Scope scope(appContext());
        platform::DispatchQueue::globalQueue()->async([database, held, release] {
            database->executeInTransaction([&] {
                held->signal();
                // Bounded only so that a main loop stuck on the database fails the test instead
                // of hanging it.
                release->wait(120);
                return true;
            });
        });
    }
    // The poll is only set off once the database is certainly held.
    ASSERT_TRUE(held->wait(60));

    mark = lastSeq();
    platform::RunLoop::main().advance(kPollInterval);
    // At least one reply is being stored, and its storing waits on the held database.
    ASSERT_TRUE(runUntil([&] { return store()->pollRepliesStoring() >= 1; })) << "the big reply has arrived";
    ASSERT_EQ(app->rootVC()->selectedIndex(), 0u);
    // Taps on the tab bar must be answered while the storing still waits, so the main thread is
    // not blocked by it.
    ASSERT_TRUE(driver->tap(tabButton("我"))) << driver->lastError();
    EXPECT_TRUE(runUntil([&] { return app->rootVC()->selectedIndex() == 3; }));
    ASSERT_TRUE(driver->tap(tabButton("首页"))) << driver->lastError();
    EXPECT_TRUE(runUntil([&] { return app->rootVC()->selectedIndex() == 0; }));
    // The storing is still under way after both taps.
    EXPECT_GE(store()->pollRepliesStoring(), 1) << "both taps were answered while the rows were being stored";
    EXPECT_EQ(badge(), "8") << "the badge waits for the commit";

    release->signal();
    ASSERT_TRUE(runUntil([&] { return store()->pollRequestsInFlight() == 0; }));
    ASSERT_TRUE(awaitPollReplies());
    // 3 system messages already unread plus the 10,000 new rows.
    EXPECT_EQ(store()->getSystemUnreadMessageNumber(), 10003) << "all 10,000 rows stored";
    // The earlier 8 plus the 10,000 new rows.
    EXPECT_EQ(badge(), "10008");
    EXPECT_EQ(store()->getAllMessageModelWithType(2).size(), 1000u) << "a list still reads at most 1000 rows";
}

TEST_F(MessageStoreTest, TerminatingTheApplicationStopsThePolling)
{
    uint64_t mark = lastSeq();
    logInAs("demo_promoter", "fieldlark123");
    ASSERT_TRUE(awaitNoticeGets(mark, 2));
    // A weak pointer keeps the test from holding the store alive after the process ends.
    const std::weak_ptr<MessageManager> poller = store();
    phone->terminateApplication(FieldlarkApplication::bundleIdentifier);
    // The store and its poll timer went with the process: no timer is left to fire.
    EXPECT_TRUE(runUntil([&] { return poller.expired(); }));
    mark = lastSeq();
    platform::RunLoop::main().advance(2 * kPollInterval);
    // Lets anything that the two intervals made due run before the request log is checked.
    ASSERT_TRUE(fieldlark::test::runUntilQuiet());
    EXPECT_TRUE(noticeGets(mark).empty());
}

} // namespace
} // namespace fieldlark::test
