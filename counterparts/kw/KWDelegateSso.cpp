// KW's screen for the login through KW: "授权登录" shows the application asking, the scopes it
// asks for and the signed-in user; "授权并登录" asks the open platform for a token and answers
// with it, "取消" answers that the user declined.

#include "counterparts/kw/KWDelegate.h"

#include "counterparts/kw/KWAppService.h"
#include "counterparts/kw/KWSsoForms.h"
#include "counterparts/natter/NatterScreens.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/net/NSURL.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"

namespace counterparts::kw {

using namespace platform;

// Builds the login screen from the opened address, records what was read in the log entry for this
// opening, and sends every way off the screen through answerSsoLogin, so each ending both returns
// KW to its home page and answers the asking application.
void KWDelegate::readSsoLogin(std::size_t index, const NSURL& url)
{
    auto request = std::make_shared<SsoLoginRequest>(readSsoLoginRequest(url));
    // The read request is logged before the user chooses, so the log keeps it even if the login is
    // never answered.
    log_->opened[index]["read"] = request->view();
    auto page = pushPage("授权登录");
    // The login ends through its buttons only, so that the application hears how it ended.
    page->navigationItem()->setHidesBackButton(true);
    page->addHeading("授权登录");
    // An unreadable request lists its problems and offers only "返回", which answers as a user
    // cancellation so the asker still hears how the login ended.
    if (!request->readable()) {
        for (const auto& problem : request->problems)
            page->addText(problem);
        page->addButton("返回", platform::bindWeak(weak_from_this(), [index, request](KWDelegate& self) {
            self.answerSsoLogin(index, request, { { "user_cancelled", "YES" } });
        }));
        return;
    }
    // Shows the application's name, or its id when no name was given.
    page->addText(request->appName.value_or(*request->appId));
    page->addText("将获得以下权限：");
    for (const auto& scope : request->scope)
        page->addText(scope);
    page->addText(std::string(KWSignedInName) + " (" + std::to_string(KWSignedInUin) + ")");
    page->addButton("授权并登录", platform::bindWeak(weak_from_this(), [index, request](KWDelegate& self) {
        // Joins the scopes with commas, e.g. ["a", "b"] gives "a,b"; an empty scope list gives an
        // empty string.
        std::string scope;
        for (const auto& entry : request->scope)
            scope += (scope.empty() ? "" : ",") + entry;
        const nlohmann::json body = { { "appId", *request->appId }, { "uin", KWSignedInUin }, { "scope", scope } };
        // The token request answers later, through a callback bound to the delegate by a weak
        // reference.
        callKWApp("/kwapp/sso/token", body,
            platform::bindWeak(self.weak_from_this(),
                [index, request](KWDelegate& self, std::optional<nlohmann::json> answer, std::string problem) {
                    // On failure only an alert is shown and the screen stays, so the user can
                    // still try again or press "取消".
                    if (!answer) {
                        UIAlertView::create(std::string(KWDisplayName), "授权失败：" + problem, {}, std::string("确定"),
                            {})
                            ->show();
                        return;
                    }
                    // Only these keys are passed on, and only those the open platform's reply
                    // contains; anything else in the reply is dropped.
                    nlohmann::json values = nlohmann::json::object();
                    for (const char* key : { "openid", "access_token", "expires_in", "encrytoken", "pay_token" })
                        if (answer->contains(key))
                            values[key] = (*answer)[key];
                    self.answerSsoLogin(index, request, values);
                }));
    }));
    page->addButton("取消", platform::bindWeak(weak_from_this(), [index, request](KWDelegate& self) {
        self.answerSsoLogin(index, request, { { "user_cancelled", "YES" } });
    }));
}

void KWDelegate::answerSsoLogin(std::size_t index, const std::shared_ptr<SsoLoginRequest>& request,
    const nlohmann::json& answer)
{
    // Returns to the home page first, without animation, so KW is back home whichever way the
    // login ended and whether or not anyone is answered.
    navigation_->popToRootViewControllerAnimated(false);
    auto& entry = log_->opened[index];
    const auto own = writeSsoAnswer(*request, answer);
    if (!own) {
        // Nobody to answer: KW stays in front.
        entry["answer"] = { { "values", answer }, { "url", nullptr } };
        return;
    }
    // The address is logged before it is opened, so the log keeps it even when opening fails.
    const auto address = log_->answerAddress(*own);
    entry["answer"] = { { "values", answer }, { "url", address } };
    const auto application = UIApplication::sharedApplication();
    const auto url = NSURL::URLWithString(address);
    // A missing application, an address that does not parse and a refused open all end in the same
    // alert.
    if (!application || !url || !application->openURL(url))
        UIAlertView::create(std::string(KWDisplayName), std::string("无法返回应用"), {}, std::string("确定"), {})
            ->show();
}

} // namespace counterparts::kw
