// The KW library's launch traffic from the application on the simulated phone to the KW open
// platform of fieldlark-backend: creating the facade asks the policy and the web-view check once
// each, stores what they answer in the configuration file, and keeps the launch call record. The
// facade the launch made then carries an open-API call whose permission the user never granted.

#include <gtest/gtest.h>

#include "platform/device/NSPropertyListSerialization.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSPathUtilities.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIBase.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/ConfigManager.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzSessionDelegate.h"
#include "tests/app/AppTestSupport.h"

namespace {

using fieldlark::test::AppFixture;
using fieldlark::test::runUntil;

class KWLaunchTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        if (HasFatalFailure())
            return;
        auto ports = server_->ports();
        auto& hosts = platform::NetworkHostMap::shared();
        for (const char* host :
            { TCOSDKEndpoints::kConnectHost, TCOSDKEndpoints::kFusionHost, TCOSDKEndpoints::kReportHost,
                TCOSDKEndpoints::kStatsHost, TCOSDKEndpoints::kSpeedHost, TCOSDKEndpoints::kOpenApiHost })
            hosts.mapHost(host, 80, ports.kwOpen);
        hosts.mapHost(TCOSDKEndpoints::kOpenApiHost, 443, ports.kwOpenTls);
        hosts.setTrustedCertificateFile(server_->caFile().string());
    }

    std::vector<backend::RequestLogEntry> kwRequests(const std::string& path)
    {
        std::vector<backend::RequestLogEntry> found;
        for (auto& entry : server_->requestLog().since(0)) {
            if (entry.service == "kwOpen" && entry.path == path)
                found.push_back(std::move(entry));
        }
        return found;
    }

    nlohmann::json storedConfig()
    {
        auto documents = appContext()->sandboxRoot() / "Documents" / ConfigManager::kConfigFileName;
        auto bytes = platform::NSData::dataWithContentsOfFile(documents);
        if (!bytes)
            return nlohmann::json::object();
        auto list = platform::NSPropertyListSerialization::propertyListWithData(*bytes);
        return list.hasValue() && list.value().is_object() ? list.value() : nlohmann::json::object();
    }

    static constexpr char policyPath[] = "/kwconnectopen/openapi/policy_conf";
    static constexpr char checkPath[] = "/cgi-bin/qconn_share/check_app_limit.cgi";
};

TEST_F(KWLaunchTest, AFreshLaunchAsksThePolicyAndTheCheckOnceAndStoresTheirAnswers)
{
    launch();
    ASSERT_TRUE(runUntil([&] { return storedConfig().value("SDKWebViewKWShare", 0) == 2; })) << storedConfig().dump();

    auto policies = kwRequests(policyPath);
    ASSERT_EQ(policies.size(), 1u);
    const auto& policy = policies.front();
    EXPECT_EQ(policy.method, "GET");
    EXPECT_EQ(policy.header("User-Agent"), "ZodoruzConnect");
    EXPECT_EQ(policy.header("Host").rfind(TCOSDKEndpoints::kConnectHost, 0), 0u);
    auto query = policy.target.substr(policy.target.find('?') + 1);
    auto expectField = [&](const std::string& key, const std::string& value) {
        EXPECT_NE(("&" + query + "&").find("&" + key + "=" + value + "&"), std::string::npos) << key << " in " << query;
    };
    expectField("client_id", "1104862731");
    expectField("sdkv", "2.8");
    expectField("sdkp", "i");
    expectField("status_os", "8.1.2");
    expectField("status_machine", "iPhone6%2C2");
    expectField("status_version", "8");
    expectField("format", "json");
    expectField("oauth_consumer_key", "1104862731");
    EXPECT_EQ(kwRequests(checkPath).size(), 1u);

    auto config = storedConfig();
    EXPECT_EQ(config.value("SDKWebViewKWShare", 0), 2);
    EXPECT_EQ(config.value("ConfigTimeFrequency", 0.0), 24.0);
    platform::ApplicationContext::Scope scope(appContext());
    EXPECT_EQ(ZodoruzOAuth::registeredAppId(), "1104862731");
}

TEST_F(KWLaunchTest, ACheckRefusedTwiceIsTriedAThirdTime)
{
    ASSERT_TRUE(control("POST", "/control/faults",
        { { "path", checkPath }, { "service", "kwOpen" }, { "status", 500 }, { "body", "false" },
            { "contentType", "text/plain" }, { "times", 2 } })
                    .value("ok", false));
    ASSERT_TRUE(control("POST", "/control/kw/config", { { "subcode", 0 } }).value("ok", false));
    launch();
    ASSERT_TRUE(runUntil([&] { return storedConfig().value("SDKWebViewKWShare", 0) == 1; })) << storedConfig().dump();
    EXPECT_EQ(kwRequests(checkPath).size(), 3u);
}

// The application's side of the incremental authorisation: it answers the question itself and
// notes each time it is asked.
class IncrementalAuthorisationDelegate : public ZodoruzSessionDelegate {
public:
    explicit IncrementalAuthorisationDelegate(bool grant)
        : grant_(grant)
    {
    }
    bool answersIncrementalAuthorisation() const override { return true; }
    bool zodoruzNeedPerformIncrAuth(ZodoruzOAuth&, const std::vector<std::string>& permissions) override
    {
        asked.push_back(permissions);
        return grant_;
    }

    std::vector<std::vector<std::string>> asked;

private:
    bool grant_;
};

TEST_F(KWLaunchTest, AnUngrantedPermissionReachesTheTargetOnlyWhenTheSessionDelegateAsksForIt)
{
    launch();
    ASSERT_TRUE(runUntil([&] { return storedConfig().value("SDKWebViewKWShare", 0) == 2; })) << storedConfig().dump();
    auto token = control("POST", "/control/kw/tokens",
        { { "appId", "1104862731" }, { "uin", 10001 }, { "scope", { "get_simple_userinfo" } } });
    ASSERT_TRUE(token.value("ok", false)) << token.dump();

    const struct {
        const char* name;
        bool grant;
    } cases[] = { { "declined", false }, { "asked for", true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto delegate = std::make_shared<IncrementalAuthorisationDelegate>(c.grant);
        std::vector<std::shared_ptr<APIResponse>> delivered;
        std::weak_ptr<APIBase> sent;
        std::string key;
        std::size_t pendingBefore = 0;
        inApp([&] {
            auto facade = app->oAuth();
            ASSERT_TRUE(facade);
            facade->setSessionDelegate(delegate);
            pendingBefore = facade->apiRequestCount();
            auto call = APIBase::initWithTarget(
                facade,
                [&delivered](APIBaseTarget&, const std::shared_ptr<APIResponse>& response) {
                    delivered.push_back(response);
                },
                "GET", nullptr);
            facade->addAPIRequest(call);
            nlohmann::json params = nlohmann::json::object();
            call->openUrl(std::string(TCOSDKEndpoints::kOpenApiRoot) + "user/get_vip_info",
                token["accessToken"].get<std::string>(), token["openId"].get<std::string>(), "1104862731", params);
            key = std::to_string(call->seq());
            sent = call;
        });
        ASSERT_FALSE(key.empty());
        ASSERT_TRUE(runUntil([&] { return !delegate->asked.empty(); })) << "the answer never arrived";
        ASSERT_TRUE(runUntil([] { return platform::RunLoop::main().isIdle(); }));
        EXPECT_EQ(delegate->asked, std::vector<std::vector<std::string>> { { "get_vip_info" } });
        if (c.grant) {
            ASSERT_EQ(delivered.size(), 1u);
            EXPECT_EQ(delivered[0]->jsonResponse.value("ret", 0), 100030);
            inApp([&] {
                EXPECT_TRUE(app->oAuth()->apiRequest(key)) << "the target's handler removes a delivered call";
                app->oAuth()->deleteAPIRequestBySeq(key);
            });
        } else {
            EXPECT_TRUE(delivered.empty()) << "a declined answer is not delivered";
            inApp([&] {
                EXPECT_FALSE(app->oAuth()->apiRequest(key));
                EXPECT_EQ(app->oAuth()->apiRequestCount(), pendingBefore);
            });
        }
        ASSERT_TRUE(runUntil([&] { return sent.expired(); })) << "nothing keeps the finished call";
    }
}

} // namespace
