// Natter's open platform over HTTPS: the mobile check, the agreement and the SMS authorisation of a
// web login, the tickets that tie them, the record of each step, and bad requests answered with a
// clear page (never a crash), after which a good login still works.

#include "tests/backend/BackendFixture.h"

#include "backend/natteropen/NatterOpenPlatform.h"

namespace backend {

namespace {

// The application id the tests register their requests under; the all-zero id used below is
// answered as unregistered.
constexpr char kAppID[] = "nt0d5e7a1c3b9f2468";

class NatterOpenPlatformTest : public testing::BackendFixture {
protected:
    // Fetched as the phone fetches it: by the public name, the certificate checked against it.
    httplib::Result get(const std::string& path) const
    {
        httplib::SSLClient tls("natteropen.fieldlark.test", ports_.natterOpenTls);
        tls.set_hostname_addr_map({ { "natteropen.fieldlark.test", "127.0.0.1" } });
        tls.set_ca_cert_path(server_->caFile().c_str());
        tls.enable_server_certificate_verification(true);
        tls.set_read_timeout(10);
        return tls.Get(path);
    }

    // The mobile check's ticket for `uid`, read from its "下一步" link.
    std::string ticketFor(const std::string& uid) const
    {
        auto page = get(std::string("/connect/mobilecheck?appid=") + kAppID + "&uid=" + uid);
        EXPECT_TRUE(page);
        if (!page)
            return {};
        EXPECT_EQ(page->status, 200);
        const std::string marker = "&amp;ticket=";
        const auto at = page->body.find(marker);
        EXPECT_NE(at, std::string::npos) << page->body;
        if (at == std::string::npos)
            return {};
        return page->body.substr(at + marker.size(), 19);
    }

    // redirect_uri is passed as "<appid>%3A%2F%2Foauth", which decodes to the application's oauth
    // callback. state is inserted as given, so callers pass it already percent-encoded.
    static std::string smsPath(const std::string& uid, const std::string& ticket, const std::string& state = "demo1")
    {
        return std::string("/connect/smsauthorize?appid=") + kAppID + "&redirect_uri=" + kAppID
            + "%3A%2F%2Foauth&response_type=code&scope=user_info&state=" + state + "&uid=" + uid
            + "&mobile=13800138000&ticket=" + ticket;
    }
};

} // namespace

TEST_F(NatterOpenPlatformTest, AMobileCheckThenAnAuthorisationGiveTheCodeOnce)
{
    auto page = get(std::string("/connect/mobilecheck?appid=") + kAppID + "&uid=42");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("<title>验证手机号</title>"), std::string::npos);
    EXPECT_NE(page->body.find("王建国 138****8000"), std::string::npos);
    // The next-step link uses the application's own scheme and carries the mobile number and a
    // ticket beginning "ntt".
    EXPECT_NE(page->body.find(std::string(kAppID) + "://wapoauth?mobile=13800138000&amp;ticket=ntt"),
        std::string::npos);
    EXPECT_NE(page->body.find("https://natteropen.fieldlark.test/connect/agreement#hide"), std::string::npos);

    const auto agreement = get("/connect/agreement");
    ASSERT_TRUE(agreement);
    EXPECT_NE(agreement->body.find("用户协议"), std::string::npos);
    // The agreement page's back link returns to the most recent mobile check, here uid 42.
    EXPECT_NE(agreement->body.find("/connect/mobilecheck?appid=" + std::string(kAppID) + "&amp;uid=42"),
        std::string::npos)
        << "返回 leads to the last mobile check";

    const auto ticket = ticketFor("42");
    // state "a%20b%26c" must be recorded decoded as "a b&c", one value, and written back encoded
    // in both links.
    auto sms = get(smsPath("42", ticket, "a%20b%26c"));
    ASSERT_TRUE(sms);
    EXPECT_EQ(sms->status, 200);
    EXPECT_NE(sms->body.find("验证码已发送至 138****8000"), std::string::npos);
    // The last login record is the authorisation just made.
    const auto logins = control("GET", "/control/natter/logins")["logins"];
    ASSERT_FALSE(logins.empty());
    const auto& step = logins.back();
    EXPECT_EQ(step.value("stage", ""), "smsauthorize");
    EXPECT_EQ(step.value("state", ""), "a b&c") << "one value";
    EXPECT_EQ(step.value("scope", ""), "user_info");
    EXPECT_EQ(step.value("uid", ""), "42");
    EXPECT_EQ(step.value("ticket", ""), ticket);
    const auto code = step.value("code", "");
    EXPECT_NE(sms->body.find(std::string(kAppID) + "://oauth?code=" + code + "&amp;state=a%20b%26c"),
        std::string::npos);
    // Besides the code link, the page offers a deny link that returns code=authdeny with the same
    // state.
    EXPECT_NE(sms->body.find(std::string(kAppID) + "://oauth?code=authdeny&amp;state=a%20b%26c"), std::string::npos);

    // A ticket serves once.
    auto again = get(smsPath("42", ticket));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 400);
    EXPECT_NE(again->body.find("参数错误"), std::string::npos);
    EXPECT_NE(again->body.find("重新验证"), std::string::npos);

    // A reset empties the login record.
    control("POST", "/control/reset");
    EXPECT_TRUE(control("GET", "/control/natter/logins")["logins"].empty());
}

TEST_F(NatterOpenPlatformTest, BadRequestsGetAClearPageAndTheNextLoginWorks)
{
    // The ticket belongs to uid 7. Several cases below present it wrongly, and the last request
    // shows those refusals did not use it up.
    const auto ticket = ticketFor("7");
    // 1 MiB of padding for the oversized query below.
    const std::string huge(1024 * 1024, 'a');
    const struct {
        const char* name;
        std::string path;
        int status;
        const char* title;
    } cases[] = {
        { "mobile check without parameters", "/connect/mobilecheck", 400, "参数错误" },
        { "mobile check with a uid that is no number", std::string("/connect/mobilecheck?appid=") + kAppID + "&uid=x",
            400, "参数错误" },
        { "mobile check of an unknown application", "/connect/mobilecheck?appid=nt0000000000000000&uid=1", 403,
            "应用未登记" },
        { "authorisation without parameters", "/connect/smsauthorize", 400, "参数错误" },
        { "another uid's ticket", smsPath("8", ticket), 400, "参数错误" },
        { "another redirect",
            std::string("/connect/smsauthorize?appid=") + kAppID
                + "&redirect_uri=evil%3A%2F%2Foauth&response_type=code&scope=s&state=s&uid=7&mobile=13800138000&ticket="
                + ticket,
            400, "参数错误" },
        { "another response type",
            std::string("/connect/smsauthorize?appid=") + kAppID + "&redirect_uri=" + kAppID
                + "%3A%2F%2Foauth&response_type=token&scope=s&state=s&uid=7&mobile=13800138000&ticket=" + ticket,
            400, "参数错误" },
        { "an unknown application", "/connect/smsauthorize?appid=nt0000000000000000&uid=7", 403, "应用未登记" },
        { "invalid UTF-8", std::string("/connect/mobilecheck?appid=") + kAppID + "&uid=7&x=%FF%FE", 400, "参数错误" },
        { "a broken escape", std::string("/connect/smsauthorize?appid=") + kAppID + "&state=%G1", 400, "参数错误" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = get(c.path);
        ASSERT_TRUE(reply);
        // Malformed parameters get 400 with a parameter-error title; an unknown application gets
        // 403 with its own title.
        EXPECT_EQ(reply->status, c.status);
        EXPECT_NE(reply->body.find(c.title), std::string::npos) << reply->body.substr(0, 300);
    }
    const auto huge_reply = get(std::string("/connect/mobilecheck?appid=") + kAppID + "&uid=7&pad=" + huge);
    // The server may answer with an error or close the connection; it must not take the query.
    if (huge_reply) {
        EXPECT_GE(huge_reply->status, 400);
    }

    // The ticket the bad requests named is still good for its own uid.
    const auto good = get(smsPath("7", ticket));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 200);
}

TEST_F(NatterOpenPlatformTest, AScriptedFaultHitsTheOpenPlatformByItsServiceName)
{
    // The fault names the service, so it applies to the open platform's mobile check, and that
    // page must answer 503.
    control("POST", "/control/faults",
        { { "path", "/connect/mobilecheck" }, { "status", 503 }, { "service", "natterOpen" } });
    auto page = get(std::string("/connect/mobilecheck?appid=") + kAppID + "&uid=1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 503);
}

} // namespace backend
