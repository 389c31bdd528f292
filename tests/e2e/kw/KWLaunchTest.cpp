// The KW library's launch traffic from the application on the simulated phone to the KW open
// platform of fieldlark-backend: creating the facade asks the policy and the web-view check once
// each, stores what they answer in the configuration file, and keeps the launch call record. The
// facade the launch made then carries an open-API call whose permission the user never granted.
// Each launch leaves the application's record on the registry board, where KW finds it.

#include <gtest/gtest.h>

#include "base/Artwork.h"
#include "counterparts/kw/KWForms.h"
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

// Launches the application with the KW library's hosts mapped to the back-end's kwOpen port, the
// open-API host's port 443 mapped to its TLS port, and the back-end's CA file trusted.
class KWLaunchTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        if (HasFatalFailure())
            return;
        auto ports = server_->ports();
        auto& hosts = platform::NetworkHostMap::shared();
        fieldlark::test::mapKWLibraryHosts(ports.kwOpen);
        hosts.mapHost(TCOSDKEndpoints::kOpenApiHost, 443, ports.kwOpenTls);
        hosts.setTrustedCertificateFile(server_->caFile().string());
    }

    std::vector<backend::RequestLogEntry> kwRequests(const std::string& path)
    {
        std::vector<backend::RequestLogEntry> found;
        // Scans the whole log and keeps entries for the kwOpen service whose path matches exactly.
        for (auto& entry : server_->requestLog().since(0)) {
            if (entry.service == "kwOpen" && entry.path == path)
                found.push_back(std::move(entry));
        }
        return found;
    }

    // Returns an empty object when the property list is missing, fails to parse or is not a
    // dictionary, so value() with defaults works while the tests wait.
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
    // Waits until the stored check answer is 2, which is reached once both the policy and the
    // check have been stored; the configuration is dumped on timeout.
    ASSERT_TRUE(runUntil([&] { return storedConfig().value("SDKWebViewKWShare", 0) == 2; })) << storedConfig().dump();

    auto policies = kwRequests(policyPath);
    ASSERT_EQ(policies.size(), 1u);
    const auto& policy = policies.front();
    EXPECT_EQ(policy.method, "GET");
    EXPECT_EQ(policy.header("User-Agent"), "ZodoruzConnect");
    // A prefix test, so a port after the host still matches.
    EXPECT_EQ(policy.header("Host").rfind(TCOSDKEndpoints::kConnectHost, 0), 0u);
    auto query = policy.target.substr(policy.target.find('?') + 1);
    // The query is wrapped in "&" on both sides so each pair matches only whole: "a=1&sdkv=2.8"
    // becomes "&a=1&sdkv=2.8&", which contains "&sdkv=2.8&". Values are compared URL-encoded, as
    // in "iPhone6%2C2".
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
    // Makes the application's context current for the static registeredAppId call.
    platform::ApplicationContext::Scope scope(appContext());
    EXPECT_EQ(ZodoruzOAuth::registeredAppId(), "1104862731");
}

TEST_F(KWLaunchTest, ACheckRefusedTwiceIsTriedAThirdTime)
{
    // The check fails with 500 twice; the control call below sets the answer, which is stored as 1
    // once the third try succeeds.
    ASSERT_TRUE(control("POST", "/control/faults",
        { { "path", checkPath }, { "service", "kwOpen" }, { "status", 500 }, { "body", "false" },
            { "contentType", "text/plain" }, { "times", 2 } })
                    .value("ok", false));
    ASSERT_TRUE(control("POST", "/control/kw/config", { { "subcode", 0 } }).value("ok", false));
    launch();
    ASSERT_TRUE(runUntil([&] { return storedConfig().value("SDKWebViewKWShare", 0) == 1; })) << storedConfig().dump();
    // Two refused attempts plus the successful one give three requests.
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
    // Tells the library that the application answers the incremental-authorisation question
    // itself.
    bool answersIncrementalAuthorisation() const override { return true; }
    bool zodoruzNeedPerformIncrAuth(ZodoruzOAuth&, const std::vector<std::string>& permissions) override
    {
        // Records each permission list it is asked about and always gives the fixed answer from
        // construction.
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
    // The token grants only get_simple_userinfo, so get_vip_info is a permission the user never
    // granted.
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
        // An ASSERT inside the lambda returns only from the lambda, so the empty-key check
        // afterwards catches a missing facade.
        inApp([&] {
            auto facade = app->oAuth();
            ASSERT_TRUE(facade);
            facade->setSessionDelegate(delegate);
            // Kept so the declined case can show the pending count is back where it started.
            pendingBefore = facade->apiRequestCount();
            // The target callback stores each delivered response in a vector local to this loop
            // pass.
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
            // The call's sequence number as a string is the key used to look it up in the facade.
            key = std::to_string(call->seq());
            // A weak pointer, so holding it does not keep the call alive for the expiry check at
            // the end.
            sent = call;
        });
        ASSERT_FALSE(key.empty());
        ASSERT_TRUE(runUntil([&] { return !delegate->asked.empty(); })) << "the answer never arrived";
        // Waiting for the idle main loop gives a delivery after the question time to land before
        // the checks.
        ASSERT_TRUE(runUntil([] { return platform::RunLoop::main().isIdle(); }));
        EXPECT_EQ(delegate->asked, std::vector<std::vector<std::string>> { { "get_vip_info" } });
        if (c.grant) {
            ASSERT_EQ(delivered.size(), 1u);
            // 100030 is the ret value the granted call is expected to deliver.
            EXPECT_EQ(delivered[0]->jsonResponse.value("ret", 0), 100030);
            inApp([&] {
                // The call is still registered after delivery, so the test removes it to let it be
                // released.
                EXPECT_TRUE(app->oAuth()->apiRequest(key)) << "the target's handler removes a delivered call";
                app->oAuth()->deleteAPIRequestBySeq(key);
            });
        } else {
            EXPECT_TRUE(delivered.empty()) << "a declined answer is not delivered";
            inApp([&] {
                // A declined question removes the call and brings the pending count back to its
                // earlier value.
                EXPECT_FALSE(app->oAuth()->apiRequest(key));
                EXPECT_EQ(app->oAuth()->apiRequestCount(), pendingBefore);
            });
        }
        // Expiry shows that nothing holds the finished call, in either case.
        ASSERT_TRUE(runUntil([&] { return sent.expired(); })) << "nothing keeps the finished call";
    }
}

TEST_F(KWLaunchTest, EachLaunchLeavesOneRecordOnTheRegistryInItsPlaceAndKWListsIt)
{
    // inApp passes the registry read inside the application back to the test.
    const auto registry = [&] { return inApp([] { return counterparts::kw::readRegistry(); }); };
    const auto artwork = [&](const std::string& name) {
        // A missing file gives an empty string; the emptiness check on each icon guards against
        // two empty values comparing equal.
        return platform::NSData::dataWithContentsOfFile(base::artworkDirectory() / name).value_or("");
    };
    launch();
    auto read = registry();
    ASSERT_EQ(read.state, "read");
    ASSERT_EQ(read.applications.size(), 1u);
    const auto expectOurs = [&](const counterparts::kw::RegisteredApplication& ours) {
        EXPECT_EQ(ours.scheme, "KW41DADE0B");
        EXPECT_EQ(ours.displayName, "禾岭通");
        EXPECT_EQ(ours.bundleIdentifier, "com.test.fieldlarkmgr");
        EXPECT_EQ(ours.version, "100");
        ASSERT_EQ(ours.iconFiles.size(), 2u);
        for (const char* icon : { "Icon.png", "Icon@2x.png" }) {
            SCOPED_TRACE(icon);
            ASSERT_TRUE(ours.iconFiles.count(icon));
            EXPECT_FALSE(ours.iconFiles.at(icon).empty());
            EXPECT_EQ(ours.iconFiles.at(icon), artwork(icon));
        }
    };
    expectOurs(read.applications[0]);

    // Another application registered first, and an older record of ours after it: a relaunch
    // replaces ours where it stands and leaves the other as it was.
    fieldlark::test::TestPluginRecord other;
    other.scheme = "KW00003039";
    other.displayName = "别的应用";
    other.bundleIdentifier = "com.test.other";
    other.version = "7";
    other.iconFiles = { { "other.png", "\x89PNG other" } };
    fieldlark::test::TestPluginRecord older;
    older.scheme = "KW41DADE0B";
    older.displayName = "旧名字";
    older.bundleIdentifier = "com.test.fieldlarkmgr";
    older.version = "99";
    // The board is seeded only before the first relaunch; the second checks that a record already
    // in place stays in place.
    for (int relaunch = 0; relaunch < 2; ++relaunch) {
        SCOPED_TRACE(relaunch);
        if (relaunch == 0)
            fieldlark::test::leaveRegistry(*phone->device(), { other, older });
        // Ending the application makes the next launch a fresh process that writes its record
        // again.
        phone->terminateApplication(FieldlarkApplication::bundleIdentifier);
        launch();
        read = registry();
        ASSERT_EQ(read.applications.size(), 2u);
        EXPECT_EQ(read.applications[0].scheme, "KW00003039");
        EXPECT_EQ(read.applications[0].displayName, "别的应用");
        EXPECT_EQ(read.applications[0].version, "7");
        EXPECT_EQ(read.applications[0].iconFiles, other.iconFiles);
        expectOurs(read.applications[1]);
    }

    // KW's home lists both, ours with its larger icon.
    ASSERT_TRUE(phone->launchApplication(counterparts::KWBundleIdentifier));
    ASSERT_TRUE(runUntil([&] { return kw->isInFront() && kw->showsText("禾岭通"); })) << kw->shownTexts();
    EXPECT_TRUE(kw->showsText("别的应用"));
    EXPECT_TRUE(kw->showsText("scheme：KW41DADE0B"));
    // The larger icon is recognised among KW's pictures by matching its width and height.
    const auto icon = platform::UIImage::imageWithData(artwork("Icon@2x.png"));
    ASSERT_TRUE(icon);
    const auto pictures = kw->shownPictures();
    EXPECT_TRUE(std::any_of(pictures.begin(), pictures.end(),
        [&](const auto& picture) {
            return picture->size().width == icon->size().width && picture->size().height == icon->size().height;
        }))
        << pictures.size() << " pictures";
}

} // namespace
