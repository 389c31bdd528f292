// The login screen on the simulated phone against fieldlark-backend, driven as a person drives
// it: taps hit-tested through the window, typing into the focused field, alerts answered by
// their buttons.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Common/CurrentServerTimeManager.h"
#include "app/APBaseNavigationController.h"
#include "app/LoginVC.h"
#include "login/KPLoginClientService.h"
#include "login/KPLoginSSKeychainHelper.h"
#include "login/KPLoginTGTInfo.h"
#include "login/codec/KPLoginBase64.h"
#include "login/codec/KPLoginCryptHelper.h"
#include "platform/device/SSKeychain.h"
#include "platform/device/SecItem.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"
#include "tests/app/LoginScreenSupport.h"
#include "tests/support/OwnerOnlyFiles.h"

using fieldlark::test::kHudFade;
using fieldlark::test::kNotPromoterMessage;
using fieldlark::test::kPause;
using fieldlark::test::kWrongPasswordMessage;
using fieldlark::test::LoginScreenTest;

// A fresh install must show both fields empty, the password masked, the keep-password flag stored,
// the placeholders and the remember row, no captcha row, and no progress view left over.
TEST_F(LoginScreenTest, FirstStartShowsEmptyFieldsTheSwitchOffAndTheRememberRow)
{
    EXPECT_EQ(screen->title(), "登录");
    EXPECT_TRUE(screen->userNameTF()->text().empty());
    EXPECT_TRUE(screen->pwTF()->text().empty());
    EXPECT_TRUE(screen->pwTF()->isSecureTextEntry());
    // A first start already finds "0" rather than no value, so the off state is written out, not
    // merely implied by a missing key.
    EXPECT_EQ(stored("keeppassword"), "0");
    EXPECT_TRUE(driver->findViewByText("请输入账号"));
    EXPECT_TRUE(driver->findViewByText("请输入密码"));
    EXPECT_TRUE(driver->findViewByText("记住密码"));
    EXPECT_FALSE(driver->isVisible(*screen->codeView()));
    // progressViewGone first advances the clock by kHudFade, so a view that is still fading out
    // counts as gone only once that time has passed.
    EXPECT_TRUE(progressViewGone());

    // The switch tells on from off only by the name of its normal image: "remember" while off, and
    // "hook" once a tap has turned it on.
    const auto switchImage = screen->keepPasswordBtn()->imageForState(platform::UIControlStateNormal);
    ASSERT_TRUE(switchImage) << "the switch's image is part of the application";
    EXPECT_EQ(switchImage->name(), "remember");

    // The login button: 40 points high, as wide as the input panel, right below the remember row.
    const auto button = screen->loginBtn()->frame();
    // The frames are compared with exact equality, so any rounding in the screen's layout
    // arithmetic would fail these checks.
    const auto panel = screen->inputView()->frame();
    EXPECT_EQ(button.size.height, LoginVC::loginButtonHeight);
    EXPECT_EQ(button.origin.x, panel.origin.x);
    EXPECT_EQ(button.size.width, panel.size.width);
    // With the remember row shown, the button starts exactly at the row's bottom edge with no gap;
    // with the captcha row shown instead, a codeRowGap is expected between them.
    EXPECT_EQ(button.origin.y, platform::CGRectGetMaxY(screen->keepPasswordView()->frame()));
    EXPECT_EQ(screen->inputView()->layer().cornerRadius(), 5);
    EXPECT_EQ(screen->loginBtn()->titleForState(platform::UIControlStateNormal), "登录");
    // findViewsByClass leaves out the hidden captcha field, so only the account and password
    // fields are counted.
    EXPECT_EQ(driver->findViewsByClass("UITextField").size(), 2u) << "the captcha field is hidden";
}

// Runs a full successful login for two accounts, logging out at the end of each so that the next
// case starts again from the login screen inside the same fixture.
TEST_F(LoginScreenTest, APromoterLogsInWithTheDigestAndReachesTheHomeTab)
{
    // Freezes the backend clock at a fixed millisecond value, so the server time the app records
    // after login can be compared with exactly that number as text.
    ASSERT_TRUE(control("POST", "/control/clock", { { "nowMs", 1765500000000LL }, { "frozen", true } }).is_object());
    struct Case {
        const char* name;
        const char* account;
        const char* escapedPin;
    };
    const Case cases[] = {
        { "ascii pin", "demo_promoter", "demo_promoter" },
        { "pin with Chinese characters", "li_chunhua", "%E6%9D%8E%E6%98%A5%E8%8A%B1" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture lives only for one iteration, so each case checks only its own log lines for
        // the password and its digest.
        platform::NSLogCapture log;
        typeCredentials(c.account, "fieldlark123");
        tapLogin();
        // The HUD is already up straight after the tap, before runUntil lets the requests
        // complete.
        EXPECT_TRUE(screen->loginHUD()->isShowing());
        ASSERT_TRUE(runUntil([&] { return showsTabs(); })) << driver->describeScreen().dump();

        // The library signed in with the digest, which it keeps.
        EXPECT_EQ(KPLoginSSKeychainHelper::getPassword(), KPLoginCryptHelper::md5("fieldlark123"));
        // The stored pin is the case's escapedPin rather than the typed account; for the second
        // case the two texts differ.
        EXPECT_EQ(stored("pin"), c.escapedPin);
        // The ticket held by the login service must equal the "tgt" value once that value is
        // decoded from its base64 form.
        const auto a2 = app->loginService()->a2Info()->a2();
        ASSERT_TRUE(a2);
        const auto tgt = stored("tgt");
        ASSERT_TRUE(tgt);
        EXPECT_EQ(*tgt, KPLoginBase64::base64StringFromData(*a2));
        // The stored text may hold no '+', '/', '=' or newline, so a standard padded base64 with
        // line breaks would fail here whenever its output contains one of them.
        EXPECT_EQ(tgt->find_first_of("+/=\n"), std::string::npos) << *tgt;
        EXPECT_EQ(stored("fieldlarkusername"), c.account);
        EXPECT_EQ(stored("isLogin"), "YES");
        // Index 0 is the first tab, the one the app must select right after login.
        EXPECT_EQ(app->rootVC()->selectedIndex(), 0u);
        EXPECT_TRUE(progressViewGone());
        // Recorded for the user fieldlarkLogin bound the record to, so after it.
        EXPECT_EQ(CurrentServerTimeManager::sharedCurrentServerTimeManager()->userPin(), c.escapedPin);
        // The recorded server time is the frozen clock value, kept as a decimal string.
        EXPECT_EQ(CurrentServerTimeManager::sharedCurrentServerTimeManager()->getCurrentServerTime(), "1765500000000");

        // The role check went out with the stored ticket and was answered with success.
        const auto checks = control("GET", "/control/requests?path=/pzt/validatePztAccountRole");
        // A reply with no "entries" key yields an empty array, so the ASSERT below fails and
        // prints the whole reply instead of throwing.
        const auto entries = checks.value("entries", nlohmann::json::array());
        ASSERT_FALSE(entries.empty()) << checks.dump();
        // Only the last logged check is examined, because the request log keeps growing from one
        // case to the next.
        EXPECT_EQ(entries.back().value("status", 0), 200);
        EXPECT_NE(entries.back().value("responseBody", "").find("\"isCountrySpreaderRole\":true"), std::string::npos);

        // Remembering is off: the password is nowhere, and neither it nor its digest is logged.
        EXPECT_FALSE(platform::SSKeychain::passwordForService(LoginVC::passwordKeychainService(),
            LoginVC::passwordKeychainAccount));
        EXPECT_EQ(stored("fieldlarkpassword"), std::nullopt);
        // userDefaultsFileText synchronizes first, then joins every file whose path contains
        // "Preferences", so this searches what is on disk and not only the values in memory.
        EXPECT_EQ(userDefaultsFileText().find("fieldlark123"), std::string::npos);
        EXPECT_FALSE(log.contains("fieldlark123"));
        EXPECT_FALSE(log.contains(KPLoginCryptHelper::md5("fieldlark123")));
        // logOut asserts that the login screen is back and then waits kPause, which lets the login
        // button's double-tap guard run out before the next case taps.
        logOut();
        // After logout the account stays in its field, but the password field is empty because
        // remembering is off.
        EXPECT_EQ(screen->userNameTF()->text(), c.account);
        EXPECT_TRUE(screen->pwTF()->text().empty());
    }
}

TEST_F(LoginScreenTest, AWrongPasswordShowsTheServicesMessageAndStays)
{
    typeCredentials("demo_promoter", "not-the-password");
    tapLogin();
    // awaitAlert taps "确定" whenever the alert has buttons and returns its message, so no alert is
    // left open for the checks that follow.
    EXPECT_EQ(awaitAlert(), kWrongPasswordMessage);
    EXPECT_TRUE(showsLogin());
    EXPECT_TRUE(progressViewGone());
    // A failed login writes neither the pin nor the login flag.
    EXPECT_EQ(stored("pin"), std::nullopt);
    EXPECT_EQ(stored("isLogin"), std::nullopt);
    EXPECT_EQ(screen->userNameTF()->text(), "demo_promoter") << "the typed texts stay for another try";
}

TEST_F(LoginScreenTest, AForcedCaptchaReplacesTheRememberRowRefreshesOnATapAndTheRightAnswerLogsIn)
{
    // The control call forces a captcha on this account's next login; a reply without "ok" counts
    // as false and stops the test here.
    ASSERT_TRUE(control("POST", "/control/account/captcha", { { "account", "demo_promoter" }, { "forced", true } })
                    .value("ok", false));
    // The captcha button is hidden before the first attempt, so the driver's hit-tested tap finds
    // no target and returns false.
    EXPECT_FALSE(driver->tap(screen->codeBtn())) << "no captcha row yet";

    typeCredentials("demo_promoter", "fieldlark123");
    tapLogin();
    // The first attempt comes back asking for a captcha; only the presence of the alert is checked
    // before it is closed.
    ASSERT_TRUE(awaitAlert());
    EXPECT_TRUE(progressViewGone());
    ASSERT_TRUE(driver->isVisible(*screen->codeView()));
    EXPECT_FALSE(driver->isVisible(*screen->keepPasswordView()));
    // Once the captcha row replaces the remember row, the login button moves to codeRowGap below
    // it and keeps its fixed height.
    EXPECT_EQ(screen->loginBtn()->frame().origin.y,
        platform::CGRectGetMaxY(screen->codeView()->frame()) + LoginVC::codeRowGap);
    EXPECT_EQ(screen->loginBtn()->frame().size.height, LoginVC::loginButtonHeight);
    const auto firstPicture = screen->codeBtn()->backgroundImageForState(platform::UIControlStateNormal);
    ASSERT_TRUE(firstPicture);
    EXPECT_GT(firstPicture->size().width, 0);
    // encryptKey names the current picture on the service, and the right answer is later looked up
    // by this key.
    const auto firstKey = screen->encryptKey();
    ASSERT_TRUE(firstKey && !firstKey->empty());
    EXPECT_TRUE(screen->codeTF()->isEnabled());

    // A tap on the picture: a new picture and key (the screen then asks the service again, which
    // answers with the picture to use).
    const auto before = loginRequests();
    // Only a visible captcha button can be hit-tested, so this tap succeeding confirms that the
    // row is now showing.
    ASSERT_TRUE(driver->tap(screen->codeBtn())) << driver->lastError();
    ASSERT_TRUE(awaitAlert());
    // loginRequests counts the commandAttempts, so a rise shows that the tap reached the service.
    EXPECT_GT(loginRequests(), before);
    const auto picture = screen->codeBtn()->backgroundImageForState(platform::UIControlStateNormal);
    ASSERT_TRUE(picture);
    // Compares the image pointers, so a new image object is required, not the old one shown again.
    EXPECT_NE(picture, firstPicture);
    const auto key = screen->encryptKey();
    ASSERT_TRUE(key);
    EXPECT_NE(*key, *firstKey);
    EXPECT_TRUE(progressViewGone());

    // Asks the backend for the answer to the latest key; the first key has been replaced by the
    // refresh and would give the wrong answer.
    const auto answer = control("GET", "/control/account/captcha?key=" + *key).value("answer", "");
    ASSERT_FALSE(answer.empty());
    typeInto(screen->codeTF(), answer);
    // Waits out the double-tap guard before the next login tap.
    driver->advance(kPause);
    tapLogin();
    ASSERT_TRUE(runUntil([&] { return showsTabs(); })) << driver->describeScreen().dump();
    // authCode holds the text typed into the captcha field, which must be the answer that was
    // sent.
    EXPECT_EQ(screen->authCode(), answer);
    EXPECT_EQ(stored("isLogin"), "YES");

    // Back on the screen, the remember row is shown again in place of the captcha row.
    logOut();
    // After logout the remember row is back in place of the captcha row.
    EXPECT_FALSE(driver->isVisible(*screen->codeView()));
    EXPECT_TRUE(driver->isVisible(*screen->keepPasswordView()));
}

TEST_F(LoginScreenTest, AnAccountWithoutThePromoterRoleIsRefusedWithTheRepliesMessage)
{
    // This account passes the library login but fails the role check, and its refusal is a fading
    // notice found by its text rather than an alert.
    typeCredentials("plain_user", "fieldlark123");
    tapLogin();
    ASSERT_TRUE(runUntil([&] { return driver->findViewByText(kNotPromoterMessage) != nullptr; }))
        << driver->describeScreen().dump();
    EXPECT_TRUE(showsLogin());
    EXPECT_TRUE(progressViewGone());
    // The library's login is kept, as the screen stores it before the role check.
    EXPECT_EQ(stored("pin"), "plain_user");
    EXPECT_TRUE(stored("tgt"));
    // isLogin and fieldlarkusername stay unset, so, unlike pin and tgt, they are written only
    // after the role check has let the user in.
    EXPECT_EQ(stored("isLogin"), std::nullopt);
    EXPECT_EQ(stored("fieldlarkusername"), std::nullopt);
    driver->advance(kPause);
    // After kPause the notice has faded and can no longer be found by its text.
    EXPECT_FALSE(driver->findViewByText(kNotPromoterMessage)) << "the notice fades away";
}

TEST_F(LoginScreenTest, TheRoleChecksReplyDecidesAdmission)
{
    struct Case {
        const char* name;
        nlohmann::json body;
        bool admitted;
        const char* notice;
    };
    // The cases expect a refusal carrying the reply's msg for a non-zero code (given here as
    // text), for missing or null data, and for a role that is absent, null, false, "NO" or "0";
    // "YES", 1 and " +007" with a leading space let the user in, as does a code of "0" given as
    // text.
    const Case cases[] = {
        { "non-zero code as text", { { "code", "3" }, { "msg", "系统维护中" } }, false, "系统维护中" },
        { "no data", { { "code", 0 }, { "msg", "没有数据" } }, false, "没有数据" },
        { "null data", { { "code", 0 }, { "msg", "空数据" }, { "data", nullptr } }, false, "空数据" },
        { "role absent", { { "code", 0 }, { "msg", "缺少角色" }, { "data", nlohmann::json::object() } }, false,
            "缺少角色" },
        { "role null", { { "code", 0 }, { "msg", "角色为空" }, { "data", { { "isCountrySpreaderRole", nullptr } } } },
            false, "角色为空" },
        { "role false", { { "code", 0 }, { "msg", "不是推广员" }, { "data", { { "isCountrySpreaderRole", false } } } },
            false, "不是推广员" },
        { "role text NO", { { "code", 0 }, { "msg", "否" }, { "data", { { "isCountrySpreaderRole", "NO" } } } }, false,
            "否" },
        { "role text 0", { { "code", 0 }, { "msg", "零" }, { "data", { { "isCountrySpreaderRole", "0" } } } }, false,
            "零" },
        { "role text YES",
            { { "code", 0 }, { "data", { { "isCountrySpreaderRole", "YES" }, { "currentServerTime", "7" } } } }, true,
            nullptr },
        { "role number 1",
            { { "code", 0 }, { "data", { { "isCountrySpreaderRole", 1 }, { "currentServerTime", 8 } } } }, true,
            nullptr },
        { "role text +007", { { "code", "0" }, { "data", { { "isCountrySpreaderRole", " +007" } } } }, true, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The body is handed over as a dumped JSON string with its content type, and it is set
        // afresh for each case.
        ASSERT_TRUE(control("POST", "/control/faults",
            { { "path", "/pzt/validatePztAccountRole" }, { "body", c.body.dump() },
                { "contentType", "application/json" }, { "times", 1 } })
                        .is_object());
        typeCredentials("demo_promoter", "fieldlark123");
        tapLogin();
        if (c.admitted) {
            ASSERT_TRUE(runUntil([&] { return showsTabs(); })) << driver->describeScreen().dump();
            EXPECT_EQ(stored("isLogin"), "YES");
            logOut();
            // Removing isLogin after an admitted case lets a later refused case still expect the
            // flag to be unset.
            defaults()->removeObjectForKey("isLogin");
            continue;
        }
        ASSERT_TRUE(runUntil([&] { return driver->findViewByText(c.notice) != nullptr; }))
            << driver->describeScreen().dump();
        EXPECT_TRUE(showsLogin());
        EXPECT_TRUE(progressViewGone());
        EXPECT_EQ(stored("isLogin"), std::nullopt);
        // Waits until the notice has faded and the double-tap guard has run out before the next
        // case taps again.
        driver->advance(kPause);
    }
}

TEST_F(LoginScreenTest, ASecondTapWithinHalfASecondSendsNothingAndOneAt600msSends)
{
    typeCredentials("demo_promoter", "not-the-password");
    tapLogin();
    EXPECT_EQ(awaitAlert(), kWrongPasswordMessage);
    const auto sent = loginRequests();
    // Exactly one login request has been sent by now.
    EXPECT_EQ(sent, 1u);

    platform::NSLogCapture log;
    // Tapping again 0.4 s after the first tap falls inside the half-second guard, so the HUD stays
    // hidden and the guard writes its log line.
    driver->advance(0.4);
    tapLogin();
    EXPECT_FALSE(screen->loginHUD()->isShowing()) << "the tap was ignored";
    EXPECT_TRUE(log.contains("短时间内连续点击，退出登录操作!"));
    // Let anything the tap might have started reach the service.
    ASSERT_TRUE(runUntil([] { return platform::NSOperationQueue::mainQueue()->operationCount() == 0; }));
    EXPECT_EQ(loginRequests(), sent);

    // A further 0.2 s carries the next tap past the guard, so it sends one more request, which
    // meets the same wrong-password alert.
    driver->advance(0.2);
    tapLogin();
    EXPECT_TRUE(screen->loginHUD()->isShowing()) << "600 ms after the first tap";
    EXPECT_EQ(awaitAlert(), kWrongPasswordMessage);
    EXPECT_EQ(loginRequests(), sent + 1);
}

TEST_F(LoginScreenTest, ARememberedPasswordComesBackAfterLogoutAndIsDeletedWhenSwitchedOff)
{
    // Tapping the row's text turns the switch on, which stores "1" at once and changes the image
    // to "hook".
    ASSERT_TRUE(driver->tapText("记住密码")) << driver->lastError();
    EXPECT_EQ(stored("keeppassword"), "1");
    EXPECT_EQ(screen->keepPasswordBtn()->imageForState(platform::UIControlStateNormal)->name(), "hook");

    logInAs("demo_promoter", "fieldlark123");
    // With remembering on, the plain password goes into the keychain under the screen's service
    // and account, but never into the user defaults.
    EXPECT_EQ(platform::SSKeychain::passwordForService(LoginVC::passwordKeychainService(),
                  LoginVC::passwordKeychainAccount),
        "fieldlark123");
    EXPECT_EQ(stored("fieldlarkpassword"), std::nullopt) << "never in the user defaults";
    EXPECT_EQ(userDefaultsFileText().find("fieldlark123"), std::string::npos);

    logOut();
    EXPECT_EQ(screen->userNameTF()->text(), "demo_promoter");
    // After logout both fields are filled in again, the password from the keychain.
    EXPECT_EQ(screen->pwTF()->text(), "fieldlark123");

    // Switched off: the password is deleted at once, and a login with the switch off keeps none.
    ASSERT_TRUE(driver->tapText("记住密码")) << driver->lastError();
    // Turning the switch off stores "0" and deletes the keychain entry at once, before any further
    // login.
    EXPECT_EQ(stored("keeppassword"), "0");
    EXPECT_FALSE(
        platform::SSKeychain::passwordForService(LoginVC::passwordKeychainService(), LoginVC::passwordKeychainAccount));
    // The fields still hold the remembered text, so tapping without typing logs in again, and with
    // the switch now off no password is kept.
    tapLogin();
    ASSERT_TRUE(runUntil([&] { return showsTabs(); })) << driver->describeScreen().dump();
    logOut();
    EXPECT_EQ(screen->userNameTF()->text(), "demo_promoter");
    EXPECT_TRUE(screen->pwTF()->text().empty());
    EXPECT_FALSE(
        platform::SSKeychain::passwordForService(LoginVC::passwordKeychainService(), LoginVC::passwordKeychainAccount));
    EXPECT_EQ(userDefaultsFileText().find("fieldlark123"), std::string::npos);
}

TEST_F(LoginScreenTest, TheKeychainHoldsNoReadableSecretAndAnotherApplicationReadsNone)
{
    ASSERT_TRUE(driver->tapText("记住密码")) << driver->lastError();
    logInAs("demo_promoter", "fieldlark123");
    // Reads the library's own keychain items so they can be searched for in the device files
    // below.
    const auto pin = KPLoginSSKeychainHelper::getPIN();
    const auto a2 = KPLoginSSKeychainHelper::getA2();
    ASSERT_TRUE(pin && !pin->empty());
    // Requires at least 16 bytes, because the first 16 are used as the search needle in the
    // keychain files.
    ASSERT_TRUE(a2 && a2->size() >= 16);
    const std::string ticket(a2->begin(), a2->end());
    ASSERT_EQ(platform::SSKeychain::passwordForService(LoginVC::passwordKeychainService(),
                  LoginVC::passwordKeychainAccount),
        "fieldlark123");
    // Synchronizing writes this login's defaults to disk before the files are scanned.
    defaults()->synchronize();

    // Nothing on the device holds the password (or its digest) in clear, the keychain no pin or
    // ticket either; everything is the user's alone.
    fieldlark::test::expectOwnerOnlyFiles(folder.path() / "device", [&](const auto& file, const std::string& bytes) {
        SCOPED_TRACE(file.string());
        EXPECT_EQ(bytes.find("fieldlark123"), std::string::npos);
        EXPECT_EQ(bytes.find(KPLoginCryptHelper::md5("fieldlark123")), std::string::npos);
        // The pin and ticket are kept in the user defaults as plain and base64 text, so only the
        // files under a "keychain" folder are searched for them.
        if (file.parent_path().filename() == "keychain") {
            EXPECT_EQ(bytes.find(*pin), std::string::npos);
            EXPECT_EQ(bytes.find(ticket.substr(0, 16)), std::string::npos);
        }
    });

    // Another application on the phone finds none of these items, however it asks.
    auto other = platform::ApplicationContext::create(folder.path() / "other",
        platform::NSBundle::create({ { "CFBundleIdentifier", "com.example.curious" } }));
    // The second context has its own folder and a different bundle identifier, so it stands for a
    // separate application on the same phone.
    ASSERT_TRUE(other.hasValue());
    {
        // While the scope lives, the keychain lookups below are made as the other application.
        platform::ApplicationContext::Scope scope(other.value());
        std::vector<platform::SecGenericPassword> found;
        // Passing no service and no account with match limit All asks for every generic password;
        // the call must report not found and fill nothing.
        EXPECT_EQ(platform::SecItemCopyMatching({ std::nullopt, std::nullopt, platform::SecMatchLimit::All }, &found),
            platform::errSecItemNotFound);
        EXPECT_TRUE(found.empty());
        EXPECT_FALSE(platform::SSKeychain::passwordForService(LoginVC::passwordKeychainService(),
            LoginVC::passwordKeychainAccount));
        EXPECT_FALSE(KPLoginSSKeychainHelper::getPIN());
    }
    other.value()->end();
    // After the other context ends, the application's own pin reads back unchanged.
    EXPECT_EQ(KPLoginSSKeychainHelper::getPIN(), pin) << "the application still reads its own";
}

// Outcomes that lead to pages the application does not open must not leave the progress view up.
TEST_F(LoginScreenTest, LibraryOutcomesWithoutAPageOfTheirOwnHideTheProgressViewAndSayWhy)
{
    struct Case {
        const char* name;
        int status;
        const char* message;
        int alerts;
    };
    // A binding request also comes as a page to open, and a page to open also as a failed
    // verification: the same message, once more.
    const Case cases[] = {
        { "account locked", 103, "账号已锁定", 1 },
        { "phone binding needed", 128, "请绑定手机", 2 },
        { "jump to a page", 130, "请在网页中继续", 2 },
    };
    // The fields are typed only once; each case taps login again with the same text still in
    // place.
    typeCredentials("demo_promoter", "fieldlark123");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Makes the account's next login end with the case's status and message.
        ASSERT_TRUE(control("POST", "/control/account/status",
            { { "account", "demo_promoter" }, { "status", c.status }, { "times", 1 }, { "errorMessage", c.message } })
                        .value("ok", false));
        tapLogin();
        EXPECT_EQ(awaitAlert(), c.message);
        EXPECT_TRUE(progressViewGone());
        EXPECT_TRUE(showsLogin());
        // The second alert can come a little after the first: wait for it rather than look once.
        for (int more = 1; more < c.alerts; ++more)
            EXPECT_EQ(awaitAlert(), c.message);
        driver->advance(kPause);
        // settle lets any alert that is still queued appear before the check that none is visible.
        driver->settle();
        EXPECT_FALSE(platform::UIAlertView::visibleAlert()) << "no further alert";
    }
}

TEST_F(LoginScreenTest, TheRememberedPasswordIsFilledInAgainAfterARestart)
{
    ASSERT_TRUE(driver->tapText("记住密码")) << driver->lastError();
    logInAs("demo_promoter", "fieldlark123");

    // Ends the application and starts it again; the old screen belonged to the ended instance, so
    // the new one has to be fetched.
    phone->terminateApplication(FieldlarkApplication::bundleIdentifier);
    ASSERT_TRUE(launch());
    screen = std::dynamic_pointer_cast<LoginVC>(app->loginNav()->topViewController());
    ASSERT_TRUE(screen);
    // Loads the new screen's view before its fields are read.
    screen->view();
    EXPECT_EQ(screen->userNameTF()->text(), "demo_promoter");
    EXPECT_EQ(screen->pwTF()->text(), "fieldlark123");
    EXPECT_EQ(screen->keepPasswordBtn()->imageForState(platform::UIControlStateNormal)->name(), "hook");
}

TEST_F(LoginScreenTest, EditingMovesTheScreenAboveTheKeyboardAndATapOnTheBackgroundEndsIt)
{
    // The frame before editing is the reference that the screen must return to.
    const auto identity = screen->view()->frame();
    ASSERT_TRUE(driver->tap(screen->userNameTF())) << driver->lastError();
    EXPECT_TRUE(app->window()->isKeyboardShown());
    // A 568-point screen moves up by 100 points: the fields and the login button stay above the
    // keyboard.
    EXPECT_EQ(screen->view()->frame().origin.y, identity.origin.y - 100);
    // A nullptr target converts to window coordinates, which puts the button in the same space as
    // the keyboard frame.
    const auto button = screen->loginBtn()->convertRectToView(screen->loginBtn()->bounds(), nullptr);
    EXPECT_LE(platform::CGRectGetMaxY(button), app->window()->keyboardFrame().origin.y);
    // The trailing newline acts as the return key.
    ASSERT_TRUE(driver->typeText("demo\n")) << driver->lastError();
    EXPECT_FALSE(screen->userNameTF()->isFirstResponder()) << "the return key ends editing";
    EXPECT_EQ(screen->view()->frame(), identity);

    ASSERT_TRUE(driver->tap(screen->pwTF())) << driver->lastError();
    // The point lies on the background, away from the fields, and a tap there must close the
    // keyboard.
    ASSERT_TRUE(driver->tapAt({ 10, 30 })) << driver->lastError();
    EXPECT_FALSE(app->window()->isKeyboardShown());
    EXPECT_EQ(screen->view()->frame(), identity);
}

// A screen that goes while its role check is under way hears nothing of it, and nobody is let in.
TEST_F(LoginScreenTest, AScreenGoneDuringTheRoleCheckIsLeftAlone)
{
    // Counts the role checks logged so far, so the later wait can tell when a new one has been
    // answered.
    const std::size_t checks = server_->requestLog().since(0, "/pzt/validatePztAccountRole").size();
    const int64_t held = holdRequests({ { "path", "/pzt/validatePztAccountRole" }, { "times", 1 } });
    // A separate screen, never put on the window, is loaded, filled directly and made to log in
    // without the driver.
    auto other = LoginVC::create();
    other->view();
    other->userNameTF()->setText("demo_promoter");
    other->pwTF()->setText("fieldlark123");
    other->loginBtnClicked();
    // The library's login is stored as the role check is sent, which the service holds back. The
    // screen goes only once the check is in flight: going earlier would stop it before it is sent.
    ASSERT_TRUE(runUntil([&] { return stored("tgt").has_value(); }));
    // The held count reaching one shows that the check has reached the service and is being held
    // there.
    ASSERT_TRUE(runUntil([&] { return heldRequests(held) == 1; }));
    // Drops the test's reference to the screen while its check is still held.
    other.reset();
    releaseHeld(held);
    ASSERT_TRUE(
        runUntil([&] { return server_->requestLog().since(0, "/pzt/validatePztAccountRole").size() > checks; }));
    ASSERT_TRUE(runUntil([] { return platform::NSOperationQueue::mainQueue()->operationCount() == 0; }));
    driver->advance(kPause);
    EXPECT_TRUE(showsLogin());
    // Nobody was let in: the login flag stays unset and the login screen is still showing.
    EXPECT_EQ(stored("isLogin"), std::nullopt);
}

// A password an earlier build kept in the user defaults leaves them at the next start, into the
// keychain only while remembering is on.
TEST_F(LoginScreenTest, APasswordLeftInTheUserDefaultsMovesToTheKeychainOrIsDropped)
{
    struct Case {
        const char* name;
        const char* keep;
        std::optional<std::string> remembered;
    };
    const Case cases[] = {
        { "remembering on", "1", "old-secret" },
        { "remembering off", "0", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The keychain entry is removed first, so any password found after the restart can only
        // have come from the move.
        platform::SSKeychain::deletePasswordForService(LoginVC::passwordKeychainService(),
            LoginVC::passwordKeychainAccount);
        // Seeds the old defaults key and the remember flag and syncs them to disk before the
        // application is ended.
        defaults()->setObject("old-secret", "fieldlarkpassword");
        defaults()->setObject(c.keep, "keeppassword");
        defaults()->synchronize();
        phone->terminateApplication(FieldlarkApplication::bundleIdentifier);
        ASSERT_TRUE(launch());
        screen = std::dynamic_pointer_cast<LoginVC>(app->loginNav()->topViewController());
        ASSERT_TRUE(screen);
        screen->view();
        EXPECT_EQ(stored("fieldlarkpassword"), std::nullopt);
        // Searching the file text covers what is on disk, not only the in-memory defaults.
        EXPECT_EQ(userDefaultsFileText().find("old-secret"), std::string::npos);
        EXPECT_EQ(platform::SSKeychain::passwordForService(LoginVC::passwordKeychainService(),
                      LoginVC::passwordKeychainAccount),
            c.remembered);
        // The field shows the moved password when remembering is on, and is empty otherwise.
        EXPECT_EQ(screen->pwTF()->text(), c.remembered.value_or(""));
    }
}

TEST_F(LoginScreenTest, LimitsAndTooFastRefusalsAreShownAndTooFastEmptiesTheFields)
{
    struct Case {
        const char* name;
        int status;
        const char* message;
        const char* shownPrefix;
        bool fieldsEmptied;
    };
    // "limited" expects its message followed by "\nLimit Time: " and further text, while "too
    // fast" expects only its message and is the only case that empties both fields.
    const Case cases[] = {
        { "limited", 8, "登录过于频繁", "登录过于频繁\nLimit Time: ", false },
        { "too fast", 18, "请求验证码过快", "请求验证码过快", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fields are typed again in each case because the too-fast case leaves them empty.
        typeCredentials("demo_promoter", "fieldlark123");
        ASSERT_TRUE(control("POST", "/control/account/status",
            { { "account", "demo_promoter" }, { "status", c.status }, { "times", 1 }, { "errorMessage", c.message } })
                        .value("ok", false));
        tapLogin();
        const auto shown = awaitAlert();
        ASSERT_TRUE(shown);
        // rfind with position 0 only tests whether the text starts with the prefix; whatever
        // follows it is not checked.
        EXPECT_EQ(shown->rfind(c.shownPrefix, 0), 0u) << *shown;
        EXPECT_TRUE(progressViewGone());
        EXPECT_EQ(screen->userNameTF()->text().empty(), c.fieldsEmptied);
        EXPECT_EQ(screen->pwTF()->text().empty(), c.fieldsEmptied);
        EXPECT_TRUE(showsLogin());
        driver->advance(kPause);
        // After kPause no alert is visible, including any second one the outcome raises.
        EXPECT_FALSE(platform::UIAlertView::visibleAlert()) << "both alerts have gone";
    }
}
