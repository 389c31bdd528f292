// The KW open platform of fieldlark-backend spoken to directly: its demo answers, its refusals of
// hostile requests (each with "ret" and "msg", and nothing stored), and its control routes.

#include <gtest/gtest.h>

#include "backend/kwopen/KWOpenPlatform.h"
#include "tests/backend/BackendFixture.h"

namespace backend::testing {
namespace {

class KWOpenPlatformTest : public BackendFixture {
protected:
    // Each call opens a fresh plain-HTTP client on the KW open port.
    std::unique_ptr<httplib::Client> kw() const { return client(ports_.kwOpen); }
    // The open API's token form, by its public name, the certificate checked against it.
    std::unique_ptr<httplib::SSLClient> kwTls() const
    {
        auto tls = std::make_unique<httplib::SSLClient>("kwopenapi.fieldlark.test", ports_.kwOpenTls);
        // Connects to loopback while still presenting the public name, so the certificate is
        // checked against that name.
        tls->set_hostname_addr_map({ { "kwopenapi.fieldlark.test", "127.0.0.1" } });
        // Trusts only the CA file the test server provides.
        tls->set_ca_cert_path(server_->caFile().c_str());
        tls->enable_server_certificate_verification(true);
        // The read timeout is in seconds.
        tls->set_read_timeout(10);
        return tls;
    }
};

TEST_F(KWOpenPlatformTest, PolicyCheckAndOpenApiAnswers)
{
    // The policy answer is compared whole, so any added or changed key fails the test.
    auto policy = kw()->Get("/kwconnectopen/openapi/policy_conf?client_id=1104862731&sdkv=2.8");
    ASSERT_TRUE(policy);
    EXPECT_EQ(parseJson(policy->body),
        nlohmann::json({ { "ret", 0 }, { "Common_ta_enable", 1 }, { "Common_frequency", 24 }, { "Common_SSO", 1 },
            { "Common_SSO_OrchardVersion", "3.5.0" }, { "Common_SSO_OrchardSchema", "mkw" } }));
    auto check = kw()->Get("/cgi-bin/qconn_share/check_app_limit.cgi?appid=1104000001");
    ASSERT_TRUE(check);
    EXPECT_EQ(parseJson(check->body), nlohmann::json({ { "ret", 0 }, { "subcode", 1 } }));

    // The token is granted only "get_simple_userinfo", which is why the VIP call below is refused
    // with 100030.
    auto token = control("POST", "/control/kw/tokens",
        { { "appId", "1104862731" }, { "uin", 10003 }, { "scope", { "get_simple_userinfo" } } });
    ASSERT_TRUE(token.value("ok", false)) << token.dump();
    const auto accessToken = token["accessToken"].get<std::string>();
    const auto openId = token["openId"].get<std::string>();
    // The same uin gets a different open id under another application id.
    EXPECT_NE(openId, KWOpenPlatform::openIdFor("1104000001", 10003));

    auto tlsClient = kwTls();
    auto& tls = *tlsClient;
    auto query = "?access_token=" + accessToken + "&openid=" + openId + "&oauth_consumer_key=1104862731";
    auto info = tls.Get("/user/get_simple_userinfo" + query);
    ASSERT_TRUE(info);
    EXPECT_EQ(parseJson(info->body).value("nickname", ""), "赵明");
    auto denied = tls.Get("/user/get_vip_info" + query);
    ASSERT_TRUE(denied);
    EXPECT_EQ(parseJson(denied->body).value("ret", 0), 100030);
    auto unknown
        = tls.Get("/user/get_simple_userinfo?access_token=nope&openid=" + openId + "&oauth_consumer_key=1104862731");
    ASSERT_TRUE(unknown);
    // An unknown access token draws 100015, and a request with no token at all draws 100001.
    EXPECT_EQ(parseJson(unknown->body).value("ret", 0), 100015);
    auto missing = tls.Get("/user/get_simple_userinfo?oauth_consumer_key=1104862731");
    ASSERT_TRUE(missing);
    EXPECT_EQ(parseJson(missing->body).value("ret", 0), 100001);
    auto me = tls.Get("/oauth2.0/m_me?access_token=" + accessToken);
    ASSERT_TRUE(me);
    // rfind with start 0 checks that the body begins with "callback( ".
    EXPECT_EQ(me->body.rfind("callback( ", 0), 0u);
    EXPECT_NE(me->body.find(openId), std::string::npos);

    auto expired
        = control("POST", "/control/kw/tokens", { { "appId", "1104862731" }, { "uin", 10001 }, { "expiresIn", 0 } });
    auto late = tls.Get("/user/get_vip_info?access_token=" + expired["accessToken"].get<std::string>()
        + "&openid=" + expired["openId"].get<std::string>() + "&oauth_consumer_key=1104862731");
    ASSERT_TRUE(late);
    EXPECT_EQ(parseJson(late->body).value("ret", 0), 100014);
}

TEST_F(KWOpenPlatformTest, HostileRequestsAreRefusedAndStoreNothing)
{
    auto token = control("POST", "/control/kw/tokens", { { "appId", "1104000001" }, { "uin", 10001 } });
    ASSERT_TRUE(token.value("ok", false));
    const std::string otherAppsToken = "/api/user/get_vip_info";
    // "statuses" is a list so that a case may accept more than one status.
    const struct {
        const char* name;
        std::string method;
        std::string path;
        std::string body;
        std::string contentType;
        std::vector<int> statuses;
    } cases[] = {
        { "unknown client_id", "GET", "/kwconnectopen/openapi/policy_conf?client_id=42", "", "", { 400 } },
        { "broken escape", "GET", "/report/report?nValue=%zz", "", "", { 400 } },
        { "multipart without a boundary", "POST", "/report/report", "--x\r\n", "multipart/form-data", { 400 } },
        { "9 MiB", "POST", "/report/report", std::string(9 << 20, 'a'), "multipart/form-data; boundary=x", { 413 } },
        { "2 MiB plain body", "POST", "/cgi-bin/appstage/mstats_report", std::string(2 << 20, 'a'),
            "application/x-www-form-urlencoded", { 413 } },
        { "2 MiB query", "GET", "/report/report?nValue=" + std::string(2 << 20, 'q'), "", "", { 413 } },
        { "2 MiB query with a body", "POST", "/report/report?nValue=" + std::string(2 << 20, 'q'), "nValue=1",
            "application/x-www-form-urlencoded", { 413 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = c.method == "GET" ? kw()->Get(c.path) : kw()->Post(c.path, c.body, c.contentType);
        ASSERT_TRUE(reply);
        EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), reply->status), c.statuses.end()) << reply->status;
        auto json = parseJson(reply->body);
        // Every refusal, whatever its status, carries both "ret" and "msg".
        EXPECT_TRUE(json.contains("ret") && json.contains("msg")) << reply->body;
    }
    // Another application's token, in the token form.
    auto tlsClient = kwTls();
    auto& tls = *tlsClient;
    // The token was issued for application 1104000001 but is presented with consumer key
    // 1104862731, so it must be refused with 400.
    auto foreign = tls.Get("/user/get_vip_info?access_token=" + token["accessToken"].get<std::string>()
        + "&openid=" + token["openId"].get<std::string>() + "&oauth_consumer_key=1104862731");
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 400);
    EXPECT_TRUE(parseJson(foreign->body).contains("ret"));
    auto reports = control("GET", "/control/kw/reports");
    // None of the refused report requests may have stored a report.
    EXPECT_TRUE(reports["reports"].empty()) << reports.dump();
}

TEST_F(KWOpenPlatformTest, ControlScriptsTheAnswersAndResetRestoresThem)
{
    // Scripts the check route to answer the raw text "false" with status 500 instead of its own
    // JSON.
    ASSERT_TRUE(control("POST", "/control/kw/config", { { "raw", "false" }, { "status", 500 }, { "for", "check" } })
                    .value("ok", false));
    auto check = kw()->Get("/cgi-bin/qconn_share/check_app_limit.cgi?appid=1104862731");
    ASSERT_TRUE(check);
    EXPECT_EQ(check->status, 500);
    EXPECT_EQ(check->body, "false");
    ASSERT_TRUE(
        control("POST", "/control/kw/users/10002", { { "nickname", "春花" }, { "vip", true } }).value("ok", false));
    EXPECT_EQ(control("GET", "/control/kw/users/10002")["user"]["nickname"], "春花");
    // An update naming friend 99 is refused as a whole.
    EXPECT_FALSE(control("POST", "/control/kw/users/10002", { { "friends", { 99 } } }).value("ok", true));
    // Reset undoes both the scripted check answer and the changed nickname, as the next lines
    // confirm.
    ASSERT_TRUE(control("POST", "/control/reset").value("ok", false));
    check = kw()->Get("/cgi-bin/qconn_share/check_app_limit.cgi?appid=1104862731");
    ASSERT_TRUE(check);
    EXPECT_EQ(parseJson(check->body).value("subcode", -1), 1);
    EXPECT_EQ(control("GET", "/control/kw/users/10002")["user"]["nickname"], "李春花");
}

TEST_F(KWOpenPlatformTest, TheLoginsAnswersCanBeScriptedOnce)
{
    auto tlsClient = kwTls();
    auto& tls = *tlsClient;
    // One grant URL is reused, so the presence of the open id is the only thing that differs
    // between the two loop rounds.
    const std::string grant = "/oauth2.0/m_authorize/grant?client_id=1104000001&response_type=token"
                              "&redirect_uri=auth%3A%2F%2Fkwhome.fieldlark.test&scope=get_user_info";

    // A grant without the open id, then one with it again.
    ASSERT_TRUE(control("POST", "/control/kw/login", { { "omit_openid", true } }).value("ok", false));
    // The omit_openid script applies once: the first round lacks "&openid=", and the second has it
    // again.
    for (const bool named : { false, true }) {
        SCOPED_TRACE(named ? "named" : "without the open id");
        auto reply = tls.Get(grant);
        ASSERT_TRUE(reply);
        // The grant answers with a redirect, and the token travels in the Location fragment.
        ASSERT_EQ(reply->status, 302) << reply->body;
        const auto location = reply->get_header_value("Location");
        EXPECT_TRUE(location.starts_with("auth://kwhome.fieldlark.test#access_token=kwtoken")) << location;
        EXPECT_EQ(location.find("&openid=") != std::string::npos, named) << location;
    }

    // The next "m_me" answers the scripted text as it stands, and the one after the platform's own.
    ASSERT_TRUE(control("POST", "/control/kw/me", { { "raw", "callback(" } }).value("ok", false));
    auto scripted = tls.Get("/oauth2.0/m_me?access_token=nope");
    ASSERT_TRUE(scripted);
    // The scripted text is returned exactly, even though it is not a complete answer.
    EXPECT_EQ(scripted->body, "callback(");
    auto own = tls.Get("/oauth2.0/m_me?access_token=nope");
    ASSERT_TRUE(own);
    // Once the script is used up, the unknown token "nope" gets the platform's own 100015 answer.
    EXPECT_NE(own->body.find("100015"), std::string::npos) << own->body;

    const struct {
        const char* name;
        const char* path;
        nlohmann::json body;
    } refusals[] = {
        { "m_me without raw", "/control/kw/me", nlohmann::json::object() },
        { "m_me raw a number", "/control/kw/me", { { "raw", 5 } } },
        { "omit_openid a text", "/control/kw/login", { { "omit_openid", "yes" } } },
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        // The default true means a control reply with no "ok" field counts as a refusal here.
        EXPECT_FALSE(control("POST", c.path, c.body).value("ok", true));
    }
}

TEST_F(KWOpenPlatformTest, AHeadPictureIsStoredOnlyWhenItIsAnImageAndIsServedAsTheFace)
{
    auto token = control("POST", "/control/kw/tokens",
        { { "appId", "1104862731" }, { "uin", 10001 }, { "scope", { "set_user_face" } } });
    ASSERT_TRUE(token.value("ok", false)) << token.dump();
    // Builds the multipart body by hand with boundary "b0": the three token fields, then an
    // optional picture part, then the closing boundary.
    const auto form = [&](const std::string& picture) {
        std::string body;
        for (const auto& [key, value] :
            { std::pair<std::string, std::string> { "access_token", token["accessToken"].get<std::string>() },
                { "openid", token["openId"].get<std::string>() }, { "oauth_consumer_key", "1104862731" } })
            body += "--b0\r\nContent-Disposition: form-data; name=\"" + key + "\"\r\n\r\n" + value + "\r\n";
        if (!picture.empty())
            body += "--b0\r\nContent-Disposition: form-data; name=\"picture\"; filename=\"face.png\"\r\n"
                    "Content-Type: image/jpeg\r\n\r\n"
                + picture + "\r\n";
        return body + "--b0--\r\n";
    };
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a picture";
    const struct {
        const char* name;
        std::string picture;
        int ret;
    } cases[] = {
        { "a PNG", png, 0 },
        { "text is no picture", "hello, not an image", 100000 },
        { "no picture", "", 100001 },
    };
    auto tlsClient = kwTls();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto answer = tlsClient->Post("/user/set_user_face", form(c.picture), "multipart/form-data; boundary=b0");
        ASSERT_TRUE(answer);
        EXPECT_EQ(parseJson(answer->body).value("ret", -1), c.ret) << answer->body;
        // Only the PNG was kept: a refused upload leaves the face as it was.
        auto face = kw()->Get("/face/10001.png");
        ASSERT_TRUE(face);
        EXPECT_EQ(face->status, 200);
        EXPECT_EQ(face->body, png);
        // The face is served as image/png even though the upload declared image/jpeg.
        EXPECT_EQ(face->get_header_value("Content-Type"), "image/png");
    }
    const auto user = control("GET", "/control/kw/users/10001");
    // The record joins the filename and the byte count: 8 signature bytes plus 17 characters of
    // "rest of a picture" gives "face.png:25".
    EXPECT_EQ(user["user"].value("face", ""), "face.png:" + std::to_string(png.size())) << user.dump();
    // The control port also serves the stored face bytes, which must match the PNG exactly.
    auto stored = client(ports_.control)->Get("/control/kw/users/10001/face");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->body, png);
    // 10002 never set a face, so its face address answers 404.
    auto none = kw()->Get("/face/10002.png");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404) << "a user who set no face";
}

} // namespace
} // namespace backend::testing
