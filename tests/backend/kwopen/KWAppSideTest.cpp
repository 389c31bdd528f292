// The KW open platform's side for the KW and Orchard applications, its presence service and its
// share-image upload, spoken to directly: the demo answers, the shares stored and listed through
// the control port, and hostile requests refused with a clear error and nothing stored.

#include <gtest/gtest.h>

#include "backend/kwopen/KWOpenPlatform.h"
#include "tests/backend/BackendFixture.h"

namespace backend::testing {
namespace {

class KWAppSideTest : public BackendFixture {
protected:
    // Each call opens a fresh client on the fixture's KW open port, so a timeout set on one client
    // does not carry over to the next.
    std::unique_ptr<httplib::Client> kw() const { return client(ports_.kwOpen); }

    // Uses EXPECT rather than ASSERT because it must return a value; on no reply it returns a null
    // JSON, and the callers' value("ok", false) then reads false.
    nlohmann::json postShare(const nlohmann::json& body, int expectedStatus = 200) const
    {
        auto reply = kw()->Post("/kwapp/shares", body.dump(), "application/json");
        EXPECT_TRUE(reply);
        if (!reply)
            return nlohmann::json();
        EXPECT_EQ(reply->status, expectedStatus) << reply->body;
        // The reply is parsed whatever its status, so a refusal's error body is still there to
        // inspect.
        return parseJson(reply->body);
    }

    // Reads the stored shares through the control port; a missing "shares" key yields null, which
    // nlohmann treats as empty with size 0.
    nlohmann::json shares() const { return control("GET", "/control/kw/shares").value("shares", nlohmann::json()); }

    // The one valid friend share; every hostile case below changes or drops a single key of it, so
    // each refusal can only come from that key.
    static nlohmann::json friendShare()
    {
        return { { "route", "app" }, { "target", "friend" }, { "friend", 10002 }, { "sender", "KW41DADE0B" },
            { "senderName", "禾岭通" }, { "title", "注册栖槐账号" }, { "description", "网购上栖槐" },
            { "url", "http://promotion.fieldlark.test/r/1" }, { "preview", "iVBORw0KGgo=" }, { "cflag", 0 } };
    }
};

TEST_F(KWAppSideTest, FriendsOfTheDemoUserWithTheirPresence)
{
    // The demo user 10001 is asked for; the expected friend list below fixes both its order and
    // each friend's presence.
    auto reply = kw()->Get("/kwapp/friends?uin=10001");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
    const auto answer = parseJson(reply->body);
    EXPECT_EQ(answer.value("nickname", ""), "王建国");
    EXPECT_EQ(answer["friends"], nlohmann::json::parse(R"([{"uin":10002,"nickname":"李春花","online":true},
                                  {"uin":10003,"nickname":"赵明","online":false}])"));

    const struct {
        const char* name;
        const char* target;
        int status;
    } refusals[] = {
        { "no uin", "/kwapp/friends", 400 },
        { "uin not a number", "/kwapp/friends?uin=abc", 400 },
        { "unknown user", "/kwapp/friends?uin=99999", 404 },
        { "feed without uin", "/kwapp/orchard/feed", 400 },
        { "feed of an unknown user", "/kwapp/orchard/feed?uin=1", 404 },
    };
    // Each refusal must carry its own status and a non-empty "error" text, not just fail.
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        auto refused = kw()->Get(c.target);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, c.status);
        EXPECT_FALSE(parseJson(refused->body).value("error", "").empty()) << refused->body;
    }
}

TEST_F(KWAppSideTest, SharesAreStoredAndOrchardPostsLeadTheFeed)
{
    const auto stored = postShare(friendShare());
    ASSERT_TRUE(stored.value("ok", false)) << stored.dump();
    auto orchard = friendShare();
    // "friend" is only required for the "friend" target, so the Orchard share drops it to stay
    // valid.
    orchard.erase("friend");
    orchard["target"] = "orchard";
    orchard["title"] = "果园里的第二条";
    ASSERT_TRUE(postShare(orchard).value("ok", false));
    orchard["title"] = "果园里的第三条";
    ASSERT_TRUE(postShare(orchard).value("ok", false));

    const auto list = shares();
    // Shares list in the order posted, so the friend share posted first is at index 0.
    ASSERT_EQ(list.size(), 3u) << list.dump();
    const auto& first = list[0];
    EXPECT_EQ(first.value("route", ""), "app");
    EXPECT_EQ(first.value("target", ""), "friend");
    EXPECT_EQ(first.value("friend", 0), 10002);
    EXPECT_EQ(first.value("sender", ""), "KW41DADE0B");
    // The default 99 makes a missing "cflag" fail instead of passing as 0.
    EXPECT_EQ(first.value("cflag", 99), 0);
    // The preview is 12 Base64 characters with one "=" of padding, which comes to 8 bytes; that is
    // the count previewBytes reports.
    EXPECT_EQ(first.value("previewBytes", 0), 8);

    auto feed = kw()->Get("/kwapp/orchard/feed?uin=10001");
    ASSERT_TRUE(feed);
    const auto posts = parseJson(feed->body)["posts"];
    // The feed holds only the two Orchard-target shares, newest first, which is why the third
    // title leads.
    ASSERT_EQ(posts.size(), 2u) << feed->body;
    EXPECT_EQ(posts[0].value("title", ""), "果园里的第三条");
    EXPECT_EQ(posts[1].value("title", ""), "果园里的第二条");

    // One DELETE on the control port clears both the share list and the Orchard feed built from
    // it.
    EXPECT_TRUE(control("DELETE", "/control/kw/shares").value("ok", false));
    EXPECT_TRUE(shares().empty());
    feed = kw()->Get("/kwapp/orchard/feed?uin=10001");
    ASSERT_TRUE(feed);
    EXPECT_TRUE(parseJson(feed->body)["posts"].empty());
}

TEST_F(KWAppSideTest, HostileShareBodiesAreRefusedAndStoreNothing)
{
    // Each helper copies the valid share and changes one key, so a case tests exactly that key.
    const auto with = [](const char* key, nlohmann::json value) {
        auto body = friendShare();
        body[key] = std::move(value);
        return body;
    };
    const auto without = [](const char* key) {
        auto body = friendShare();
        body.erase(key);
        return body;
    };
    const struct {
        const char* name;
        std::string body;
        int status;
    } cases[] = {
        { "not JSON", "{\"route\":", 400 },
        { "a list", "[]", 400 },
        { "unknown route", with("route", "pigeon").dump(), 400 },
        { "route a number", with("route", 1).dump(), 400 },
        { "no target", without("target").dump(), 400 },
        { "friend share without friend", without("friend").dump(), 400 },
        { "friend not a friend", with("friend", 10004).dump(), 400 },
        { "friend a text", with("friend", "10002").dump(), 400 },
        { "unknown user", with("uin", 424242).dump(), 404 },
        { "no sender", without("sender").dump(), 400 },
        { "title a list", with("title", nlohmann::json::array()).dump(), 400 },
        { "title of 5000 bytes", with("title", std::string(5000, 'x')).dump(), 400 },
        { "preview not Base64", with("preview", "@@@").dump(), 400 },
        { "preview of 1.2 MiB", with("preview", std::string(1677720, 'A')).dump(), 413 },
        { "negative cflag", with("cflag", -1).dump(), 400 },
        { "cflag a text", with("cflag", "8").dump(), 400 },
        { "body of 3 MiB", std::string(3 * 1024 * 1024, ' '), 413 },
    };
    // Large bodies take a while under the sanitizers on a busy machine; the time is not the point.
    auto slow = kw();
    // Both timeouts are in seconds and apply only to this client, which is reused for every case.
    slow->set_read_timeout(120);
    slow->set_write_timeout(120);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = slow->Post("/kwapp/shares", c.body, "application/json");
        // Even the oversized bodies must get an HTTP answer rather than a dropped connection.
        ASSERT_TRUE(reply);
        // Only the first 200 characters of the body are printed, so a failure does not flood the
        // log.
        EXPECT_EQ(reply->status, c.status) << reply->body.substr(0, 200);
        const auto answer = parseJson(reply->body);
        // The default true means a reply with no "ok" field fails this check.
        EXPECT_FALSE(answer.value("ok", true));
        EXPECT_FALSE(answer.value("error", "").empty());
    }
    // Checked once after all seventeen cases: none of them may have left a share behind.
    EXPECT_TRUE(shares().empty());
}

TEST_F(KWAppSideTest, PresenceAnswersEachNumberInOrder)
{
    const struct {
        const char* name;
        std::string query;
        int status;
        std::string body;
    } cases[] = {
        { "online then offline", "Type=1&10002:10003:", 200, "online_st=1;online_st=0;" },
        { "order kept", "Type=1&10003:10002:10003:", 200, "online_st=0;online_st=1;online_st=0;" },
        { "unknown number is offline", "Type=1&77:", 200, "online_st=0;" },
        { "no numbers", "Type=1&", 200, "" },
        { "wrong type", "Type=2&10002:", 400, "" },
        { "no type", "10002:", 400, "" },
        { "number without colon", "Type=1&10002", 400, "" },
        { "not a number", "Type=1&abc:", 400, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = kw()->Get("/getonline?" + c.query);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status) << reply->body;
        // The body is compared only for 200 answers; for the 400 cases the test checks just the
        // status.
        if (c.status == 200) {
            EXPECT_EQ(reply->body, c.body);
        }
    }

    // Once the control port marks 10003 online, the same two-number query answers 1 for both
    // numbers.
    ASSERT_TRUE(control("POST", "/control/kw/online", { { "uin", 10003 }, { "online", true } }).value("ok", false));
    auto reply = kw()->Get("/getonline?Type=1&10002:10003:");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "online_st=1;online_st=1;");
    const struct {
        const char* name;
        nlohmann::json body;
    } refusals[] = {
        { "no uin", { { "online", true } } },
        { "online a text", { { "uin", 10002 }, { "online", "yes" } } },
        { "unknown user", { { "uin", 1 }, { "online", true } } },
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        // The default true means a control reply with no "ok" field counts as a failure.
        EXPECT_FALSE(control("POST", "/control/kw/online", c.body).value("ok", true));
    }
}

TEST_F(KWAppSideTest, AnUploadedShareImageGetsAnAddressThatServesIt)
{
    httplib::MultipartFormDataItems items
        = { { "share_image", std::string("\xff\xd8\xff\xe0JPEG", 8), "share.jpg", "image/jpeg" } };
    auto reply = kw()->Post("/kwconnectopen/upload_share_image", items);
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
    const auto address = parseJson(reply->body)["result"].value("url", "");
    // Only the path is compared, because the returned address also carries a scheme and host ahead
    // of "/kwconnectopen/".
    const auto path = address.substr(address.find("/kwconnectopen/"));
    // The first upload in a fresh fixture is numbered 1.
    ASSERT_EQ(path, "/kwconnectopen/share_image/1.jpg") << address;
    auto image = kw()->Get(path);
    ASSERT_TRUE(image);
    // The served image must be byte-for-byte what was uploaded.
    EXPECT_EQ(image->body, std::string("\xff\xd8\xff\xe0JPEG", 8));

    // The field name must be "share_image"; a file under any other name is refused.
    httplib::MultipartFormDataItems wrong = { { "picture", "x", "p.jpg", "image/jpeg" } };
    auto refused = kw()->Post("/kwconnectopen/upload_share_image", wrong);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    // Number 9 was never uploaded, so its address answers 404.
    auto missing = kw()->Get("/kwconnectopen/share_image/9.jpg");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

} // namespace
} // namespace backend::testing
