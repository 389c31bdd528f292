// The KW open platform's social dialogs: the dialog pages on the Orchard static-page host, whose
// "发送" and "取消" lead to the application's callback scheme with the dialog's query (or to
// "/fail" as the control port scripts), and Orchard's records of the dialogs a person answered;
// hostile queries and bodies are refused with a clear error and nothing stored.

#include <gtest/gtest.h>

#include "backend/kwopen/KWOpenPlatform.h"
#include "tests/backend/BackendFixture.h"

namespace backend::testing {
namespace {

class KWDialogsTest : public BackendFixture {
protected:
    // Each call opens a fresh client on the fixture's KW open port.
    std::unique_ptr<httplib::Client> kw() const { return client(ports_.kwOpen); }
    // Reads the recorded dialogs through the control port; a missing key yields null, which counts
    // as empty.
    nlohmann::json dialogs() const { return control("GET", "/control/kw/dialogs").value("dialogs", nlohmann::json()); }
};

TEST_F(KWDialogsTest, PagesLeadToTheCallbackSchemeWithTheQuery)
{
    struct Case {
        const char* name;
        std::string query;
        const char* title;
    };
    const Case cases[] = {
        { "invitation", "iface=AppInvitation&oauth_consumer_key=1104000001&desc=%E6%9D%A5%E7%8E%A9", "应用邀请" },
        { "challenge pk", "iface=AppChallenge&oauth_consumer_key=1104000001&type=pk&msg=x", "发送挑战" },
        { "challenge brag", "iface=AppChallenge&oauth_consumer_key=1104000001&type=brag", "向TA炫耀" },
        { "gift request", "iface=AppGiftRequest&oauth_consumer_key=1104000001&type=request", "请求礼物" },
        { "free gift", "iface=AppGiftRequest&oauth_consumer_key=1104000001&type=freegift", "赠送礼物" },
        { "story", "iface=SendStory&oauth_consumer_key=1104000001&title=t", "分享" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Dialog pages are served at the root path, and the query chooses the dialog.
        auto reply = kw()->Get("/?" + c.query);
        ASSERT_TRUE(reply);
        ASSERT_EQ(reply->status, 200) << reply->body;
        EXPECT_NE(reply->body.find(std::string("<h1>") + c.title + "</h1>"), std::string::npos) << reply->body;
        // "iface=" is 6 characters long; for "iface=AppInvitation&…" the first '&' is at index 19,
        // so this takes 13 characters, which gives "AppInvitation".
        const auto iface = c.query.substr(6, c.query.find('&') - 6);
        // Inside an HTML attribute each '&' appears as "&amp;", so the expected href has to be
        // escaped the same way before it is searched for.
        const auto escaped = [](std::string text) {
            std::string out;
            for (char ch : text)
                out += ch == '&' ? std::string("&amp;") : std::string(1, ch);
            return out;
        };
        // The success link uses the scheme built from the oauth_consumer_key, the dialog name as
        // host, and the dialog's whole query unchanged.
        EXPECT_NE(reply->body.find("href=\"zodoruz1104000001://" + iface + "/success?" + escaped(c.query) + "\">发送"),
            std::string::npos)
            << reply->body;
        EXPECT_NE(reply->body.find("href=\"zodoruz1104000001://" + iface + "/cancel?" + escaped(c.query) + "\">取消"),
            std::string::npos);
    }
    const auto shown = dialogs();
    // Each page served is recorded once, so there is one record per case, in the order served.
    ASSERT_EQ(shown.size(), std::size(cases));
    EXPECT_EQ(shown[0].value("via", ""), "web");
    // The stored value is percent-decoded, unlike the query that is echoed into the links.
    EXPECT_EQ(shown[0]["values"].value("desc", ""), "来玩");

    // After scripting "fail", the next page's send link leads to "/fail" instead of "/success".
    ASSERT_TRUE(control("POST", "/control/kw/dialog", { { "outcome", "fail" } }).value("ok", false));
    auto failing = kw()->Get("/?iface=AppInvitation&oauth_consumer_key=1104000001");
    ASSERT_TRUE(failing);
    EXPECT_NE(failing->body.find("zodoruz1104000001://AppInvitation/fail?"), std::string::npos) << failing->body;
    // The platform's reset brings the person's own choice back.
    control("POST", "/control/reset");
    // The dialogs listing also reports the current outcome.
    EXPECT_EQ(control("GET", "/control/kw/dialogs").value("outcome", ""), "success");
}

TEST_F(KWDialogsTest, HostilePageQueriesAreRefused)
{
    const struct {
        const char* name;
        std::string target;
        int status;
    } cases[] = {
        { "no dialog", "/", 404 },
        { "unknown dialog", "/?iface=Nope&oauth_consumer_key=1", 400 },
        { "no application", "/?iface=AppInvitation", 400 },
        { "application not a number", "/?iface=AppInvitation&oauth_consumer_key=1%3Cb%3E", 400 },
        { "broken escape", "/?iface=AppInvitation&oauth_consumer_key=1&desc=%ZZ", 400 },
        { "markup in a value is escaped", "/?iface=AppInvitation&oauth_consumer_key=1&desc=%3Cscript%3E", 200 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = kw()->Get(c.target);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, c.status);
        // No reply may contain a raw "<script>" tag; this matters for the 200 case, whose desc
        // decodes to markup and must be escaped.
        EXPECT_EQ(reply->body.find("<script>"), std::string::npos);
    }
    // Of the six requests only the 200 one is recorded as a dialog.
    EXPECT_EQ(dialogs().size(), 1u);
}

TEST_F(KWDialogsTest, OrchardRecordsAreCheckedWhole)
{
    // The one valid Orchard record; each refusal below drops or changes a single key of it.
    const nlohmann::json good = { { "command", "AppChallenge" }, { "appid", "1104000001" }, { "answer", "send" },
        { "values", { { "typeid", "53" }, { "sendmsg", "比一比" } } } };
    auto stored = kw()->Post("/kwapp/dialogs", good.dump(), "application/json");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->status, 200) << stored->body;

    // The lambdas capture the valid record by reference and change a copy, so "good" itself stays
    // intact.
    const auto without = [&](const char* key) {
        auto body = good;
        body.erase(key);
        return body;
    };
    const auto with = [&](const char* key, nlohmann::json value) {
        auto body = good;
        body[key] = std::move(value);
        return body;
    };
    const struct {
        const char* name;
        std::string body;
    } refusals[] = {
        { "not JSON", "{" },
        { "a list", "[]" },
        { "no command", without("command").dump() },
        { "unknown command", with("command", "Steal").dump() },
        { "no answer", without("answer").dump() },
        { "odd answer", with("answer", "maybe").dump() },
        { "application not a number", with("appid", "x").dump() },
        { "values not an object", with("values", "x").dump() },
        { "a value not a text", with("values", { { "n", 1 } }).dump() },
        { "a value too long", with("values", { { "n", std::string(9000, 'a') } }).dump() },
    };
    // Every refusal must answer 400 with a non-empty "error" text.
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        auto reply = kw()->Post("/kwapp/dialogs", c.body, "application/json");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400);
        EXPECT_FALSE(parseJson(reply->body).value("error", "").empty()) << reply->body;
    }
    const auto list = dialogs();
    // Only the valid record survives; the ten refusals left nothing behind.
    ASSERT_EQ(list.size(), 1u);
    // "orchard" marks records posted by the application, unlike the "web" records made when dialog
    // pages are served.
    EXPECT_EQ(list[0].value("via", ""), "orchard");
    EXPECT_EQ(list[0].value("iface", ""), "AppChallenge");
    EXPECT_EQ(list[0].value("answer", ""), "send");
    EXPECT_EQ(list[0]["values"].value("sendmsg", ""), "比一比");
}

} // namespace
} // namespace backend::testing
