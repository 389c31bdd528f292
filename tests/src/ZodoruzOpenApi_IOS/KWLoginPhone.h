/*
 * Provides the fixture and helpers for the login tests. SetUp puts the main run loop on a virtual
 * clock, creates a simulated phone in a temporary folder, installs and launches the login
 * application and makes its context current; TearDown undoes this in reverse order. Tests install
 * recorder applications for KW and Orchard under chosen schemes, each logging the addresses it is
 * opened with into a shared vector, and build the facade with a recording session delegate.
 * Answers are placed on pasteboards with leaveAnswerBytes and archivedValue, and addresses reach
 * the library through open.
 */
#pragma once

// A simulated phone for the tests of the login through KW: an application using the KW library
// (KW id 123, scheme "zodoruz123", named "登录测试") launched and current, with stand-ins for KW
// and Orchard installed under the schemes a test names. The stand-ins only record the addresses
// they are opened with; what KW would answer a test leaves on the pasteboards itself, as plain
// keyed archives written with the platform's archiver, never with the library's classes.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness/HangGuard.h"
#include "platform/device/NSKeyedArchiver.h"
#include "platform/device/UIPasteboard.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/net/NSURL.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {

// The login application's bundle id and display name, followed by the bundle ids of the two
// recorder applications.
inline constexpr char kLoginApp[] = "com.test.kwlogin";
inline constexpr char kLoginAppName[] = "登录测试";
inline constexpr char kKWLoginStandIn[] = "test.kw.login.standin";
inline constexpr char kOrchardLoginStandIn[] = "test.orchard.login.standin";

// Records the addresses it is opened with.
class OpenedRecorder : public platform::UIApplicationDelegate {
public:
    // The log is shared with the fixture, which reads what this delegate writes.
    explicit OpenedRecorder(std::shared_ptr<std::vector<std::string>> log)
        : log_(std::move(log))
    {
    }
    // Records the full address and reports it as handled; the application, source and options are
    // ignored.
    bool applicationOpenURL(const std::shared_ptr<platform::UIApplication>&,
        const std::shared_ptr<platform::NSURL>& url, const std::optional<std::string>&, const nlohmann::json&) override
    {
        log_->push_back(url->absoluteString());
        return true;
    }
    bool respondsToApplicationOpenURL() const override { return true; }

private:
    std::shared_ptr<std::vector<std::string>> log_;
};

// A session delegate that records every callback, and answers the selectors a test gives it.
class RecordingSessionDelegate : public ZodoruzSessionDelegate {
public:
    // The selectors respondsToSelector answers. It is empty by default, so no selector is
    // answered.
    std::vector<std::string> answers;
    // One entry per callback, with the message or flag appended when the callback passes one.
    std::vector<std::string> calls;
    // Only callbacks that carry a response append here, so indices match calls only when every
    // call carried one.
    std::vector<std::shared_ptr<APIResponse>> responses;
    bool grantIncrementalAuthorisation = true;

    // Compares exact strings against answers.
    bool respondsToSelector(std::string_view selector) const override
    {
        for (const auto& answered : answers)
            if (answered == selector)
                return true;
        return false;
    }
    // appChallengeResponse: is recorded only when it is listed in answers; every other selector
    // goes to the base class.
    bool performResponse(std::string_view selector, const std::shared_ptr<APIResponse>& response) override
    {
        // An operation outside the protocol, answered by name as the design's delegates do.
        if (selector == "appChallengeResponse:" && respondsToSelector(selector)) {
            calls.push_back("appChallengeResponse:");
            responses.push_back(response);
            return true;
        }
        return ZodoruzSessionDelegate::performResponse(selector, response);
    }
    void zodoruzDidLogin() override { calls.push_back("zodoruzDidLogin"); }
    void zodoruzDidNotLogin(bool cancelled) override
    {
        // The flag is written as YES or NO.
        calls.push_back(std::string("zodoruzDidNotLogin: ") + (cancelled ? "YES" : "NO"));
    }
    void zodoruzDidNotNetWork() override { calls.push_back("zodoruzDidNotNetWork"); }
    void zodoruzDidLogout() override { calls.push_back("zodoruzDidLogout"); }
    void zodoruzDidUpdate(ZodoruzOAuth&) override { calls.push_back("zodoruzDidUpdate:"); }
    void zodoruzFailedUpdate(int reason) override { calls.push_back("zodoruzFailedUpdate: " + std::to_string(reason)); }
    void sendStoryResponse(const std::shared_ptr<APIResponse>& response) override
    {
        calls.push_back("sendStoryResponse:");
        responses.push_back(response);
    }
    void setUserHeadpicResponse(const std::shared_ptr<APIResponse>& response) override
    {
        calls.push_back("setUserHeadpicResponse:");
        responses.push_back(response);
    }
    void zodoruzOAuthDoCloseViewController(ZodoruzOAuth&,
        const std::shared_ptr<platform::UIViewController>& viewController) override
    {
        // Records whether a view controller came with the call, as "editor" or "none".
        calls.push_back(std::string("zodoruzOAuth:doCloseViewController: ") + (viewController ? "editor" : "none"));
    }
    void responseDidReceived(const std::shared_ptr<APIResponse>& response, const std::string& message) override
    {
        calls.push_back("responseDidReceived:forMessage: " + message);
        responses.push_back(response);
    }
};

// Gives each test a fresh phone with the login application current; tests call makeFacade when
// they need the facade.
class KWLoginPhoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resets the main run loop and puts it on a virtual clock before anything is scheduled.
        platform::RunLoop::main().resetForTesting();
        platform::RunLoop::main().useVirtualClockForTesting();
        // The phone lives under the temporary folder, which is constructed before SetUp runs.
        auto made = platform::SimulatedPhone::create(folder.path() / "device");
        ASSERT_TRUE(made.hasValue());
        phone = made.value();
        platform::PhoneApplication application;
        application.bundleIdentifier = kLoginApp;
        application.displayName = kLoginAppName;
        // The scheme is zodoruz followed by the id makeFacade uses, 123.
        application.urlSchemes = { "zodoruz123" };
        ASSERT_TRUE(phone->installApplication(application).hasValue());
        ASSERT_TRUE(phone->launchApplication(kLoginApp));
        // Keeps the login application's context current until TearDown releases the scope.
        scope = std::make_unique<platform::ApplicationContext::Scope>(phone->applicationContext(kLoginApp));
    }

    void TearDown() override
    {
        // The facade goes first, then the main queue is drained while the application context is
        // still current. Only after that are the scope, the phone and the global facts released.
        oauth.reset();
        runUntil([] { return platform::NSOperationQueue::mainQueue()->operationCount() == 0; });
        scope.reset();
        phone.reset();
        platform::ApplicationContext::setCurrent(nullptr);
        platform::DeviceFacts::resetForTesting();
        platform::RunLoop::main().resetForTesting();
    }

    // Installs a stand-in answering `schemes`; none removes it.
    void install(const char* bundleIdentifier, const std::vector<std::string>& schemes,
        const std::shared_ptr<std::vector<std::string>>& log)
    {
        (void)phone->deleteApplication(bundleIdentifier);
        // An empty list only deletes the application.
        if (schemes.empty())
            return;
        platform::PhoneApplication app;
        app.bundleIdentifier = bundleIdentifier;
        app.displayName = bundleIdentifier;
        app.urlSchemes = schemes;
        // Every delegate the phone makes gets the same shared log.
        app.makeDelegate = [log] { return std::make_shared<OpenedRecorder>(log); };
        ASSERT_TRUE(phone->installApplication(app).hasValue());
    }
    void installKW(const std::vector<std::string>& schemes) { install(kKWLoginStandIn, schemes, kwOpened); }
    void installOrchard(const std::vector<std::string>& schemes)
    {
        install(kOrchardLoginStandIn, schemes, orchardOpened);
    }

    void setSystemVersion(const std::string& version)
    {
        // Only the system version changes and the other facts stay; TearDown resets them all.
        auto facts = platform::DeviceFacts::current();
        facts.systemVersion = version;
        platform::DeviceFacts::setCurrent(facts);
    }

    // The facade with id 123 and the recording delegate.
    void makeFacade()
    {
        // Uses the recording delegate; appId must come back as "123".
        oauth = ZodoruzOAuth::initWithAppId(std::string("123"), delegate);
        ASSERT_EQ(oauth->appId(), "123");
    }

    // Leaves `bytes` where an answer is read from: the general pasteboard under the general type,
    // or the named board `name` under "orappDataType".
    static void leaveAnswerBytes(const std::string& bytes, const std::optional<std::string>& name)
    {
        // With no name, the bytes go to the general pasteboard under the type built from the login
        // application's scheme.
        if (!name) {
            platform::UIPasteboard::generalPasteboard()->setData(bytes, "com.zodoruz.zodoruz123");
            return;
        }
        // Passing true lets the named board be created when it does not exist yet.
        platform::UIPasteboard::pasteboardWithName(*name, true)->setData(bytes, "orappDataType");
    }
    static std::string archivedValue(const nlohmann::json& value)
    {
        // Archived with the platform's archiver. A failure is recorded and an empty string is
        // returned.
        auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(value);
        EXPECT_TRUE(bytes.hasValue());
        return bytes.hasValue() ? bytes.value() : std::string();
    }
    static bool open(const std::string& address)
    {
        // Hands the address to the library's static handler.
        return ZodoruzOAuth::HandleOpenURL(platform::NSURL::URLWithString(address));
    }

    // The full scheme list; kwBasic keeps only mkw, mkwapi and the SSO login scheme.
    static std::vector<std::string> kwFull()
    {
        return { "mkw", "mkwapi", "mkwopensdkapiV2", "mkwopensdkapiV3", "mkwwpa", "mkwOpensdkSSoLogin", "ktloginmkw2" };
    }
    static std::vector<std::string> kwBasic() { return { "mkw", "mkwapi", "mkwOpensdkSSoLogin" }; }

    // Declared first, so it exists before SetUp or a derived constructor uses it, and it outlives
    // the members below.
    TemporaryDirectory folder;
    std::shared_ptr<platform::SimulatedPhone> phone;
    std::unique_ptr<platform::ApplicationContext::Scope> scope;
    std::shared_ptr<std::vector<std::string>> kwOpened = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<std::vector<std::string>> orchardOpened = std::make_shared<std::vector<std::string>>();
    // Answers nothing until a test fills its answers.
    std::shared_ptr<RecordingSessionDelegate> delegate = std::make_shared<RecordingSessionDelegate>();
    std::shared_ptr<ZodoruzOAuth> oauth;
};

} // namespace fieldlark::test
