#pragma once

// The Natter library's facade: registration of the application's Natter id (its AppID), the
// requests the application sends Natter, and the chain of handlers for the URLs through which
// Natter answers.
//
// A message request travels as an exchange record (AppCommunicateData) on a pasteboard
// (AppCommunicate) and Natter is opened with "natter://app/<AppID>/sendreq/?". Natter answers by
// opening "<AppID>://..." in the application: the login, pay and card returns carry their values in
// the query; any other form means a record left under the AppID, which is read (and consumed) and
// handed to the delegate as the request or response its command names.
//
// The facade's state is the calling application's process's: the registered AppID and the pending
// conversation account, the "account" of the last record read from Natter, which goes into the next
// record written so that Natter's answer reaches the conversation that asked. Class operations
// only; main thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NSURL.h"

class AddCardToNTCardPackageReq;
class BaseReq;
class BaseResp;
class JumpToBizProfileReq;
class JumpToBizWebviewReq;
class NTApiDelegate;
class PayReq;
class SendAuthReq;

namespace platform {
class UIViewController;
}

class NTApi {
public:
    NTApi() = delete;

    // Keeps the AppID (whenever one is given, even when the registration then fails) and writes
    // the application's entry on "natter_register" (NTApiRegister); NO for no AppID.
    static bool registerApp(const std::optional<std::string>& appid);
    static bool registerAppWithDescription(const std::optional<std::string>& appid,
        const std::optional<std::string>& appdesc);
    // Whether the system can open "natter://app/<AppID>/"; NO before registration.
    static bool isNTAppInstalled();
    // Whether the system can open "natter://".
    static bool isNTAppSupportApi();
    static std::string getNTAppInstallUrl();
    static std::string getApiVersion();

    // Routes the request: login, pay, profile, official-account page and card requests go as their
    // own addresses; any other request is written as an exchange record and Natter's "sendreq/?"
    // address is opened. NO for no request, one that fails the limits, or when Natter does not
    // open; YES once it has opened.
    static bool sendReq(const std::shared_ptr<BaseReq>& req);
    // Writes the response's record and opens Natter's "sendresp/?"; NO for no response, one that
    // fails the limits, or when Natter does not open.
    static bool sendResp(const std::shared_ptr<BaseResp>& resp);
    // A login through Natter when it is installed (as `sendReq`), otherwise through Natter's web
    // pages in a screen presented from `viewController` (WapAuthHandler; YES). NO for no request.
    static bool sendAuthReq(const std::shared_ptr<SendAuthReq>& req,
        const std::shared_ptr<platform::UIViewController>& viewController,
        const std::shared_ptr<NTApiDelegate>& delegate);
    // Clears the pending account and opens "natter://app/<AppID>/"; NO before registration.
    static bool openNTApp();

    // The address builders (NTApiBuilders.cpp): each checks its request, opens its address in
    // Natter and answers whether it opened; NO for no request or one that fails its checks.
    // "auth/?scope=&state=" (escaped; an absent state empty); below system version 7 the record
    // (command 1030) and "sendreq/?". Clears the pending account.
    static bool auth(const std::shared_ptr<SendAuthReq>& req);
    // "pay/?nonceStr=&package=&partnerId=&prepayId=&timeStamp=&sign=&signType=SHA1", the five
    // texts escaped. Clears the pending account.
    static bool pay(const std::shared_ptr<PayReq>& req);
    // "openprofile/?username=&profiletype=[&extmsg=]", the texts escaped; "extmsg" only when the
    // extMsg is non-empty. Leaves the pending account.
    static bool openProfile(const std::shared_ptr<JumpToBizProfileReq>& req);
    // "jumptobizwebview/?webtype=0&tousername=[&extmsg=]", likewise.
    static bool jumpToBizWebview(const std::shared_ptr<JumpToBizWebviewReq>& req);
    // "cardpackage/?" and the cards as pretty-printed JSON {"id<n>", "ext<n>"}, escaped. An item
    // without an extMsg gets "" (on the caller's item).
    static bool addCardToNTCardPackageReq(const std::shared_ptr<AddCardToNTCardPackageReq>& req);

    // NO without a delegate (nothing is read or consumed); otherwise the login, pay, web login and
    // card returns, then the record under the AppID. YES when some handler took the URL.
    static bool handleOpenURL(const std::shared_ptr<platform::NSURL>& url,
        const std::shared_ptr<NTApiDelegate>& delegate);
    static bool handleAuthOpenUrl(const std::shared_ptr<platform::NSURL>& url,
        const std::shared_ptr<NTApiDelegate>& delegate);
    static bool handlePayOpenUrl(const std::shared_ptr<platform::NSURL>& url,
        const std::shared_ptr<NTApiDelegate>& delegate);
    static bool handleAddCardOpenUrl(const std::shared_ptr<platform::NSURL>& url,
        const std::shared_ptr<NTApiDelegate>& delegate);

    // The query's "key=value" components; a later key wins, a component without "=" is skipped, a
    // value ends at its second "=" and is not percent-decoded.
    static std::map<std::string, std::string> parseURLParams(const std::optional<std::string>& query);
    // Writes the request's record (with the pending account, which is then cleared) and gives the
    // "sendreq/?" address; nothing when the request fails the limits or the record is not written.
    static std::shared_ptr<platform::NSURL> packReq(const std::shared_ptr<BaseReq>& req);
    // The same for a response, answered with "returnFromApp" and its errCode as "result", and the
    // "sendresp/?" address.
    static std::shared_ptr<platform::NSURL> packResp(const std::shared_ptr<BaseResp>& resp);

    // The registered AppID and description; absent before registration.
    static std::optional<std::string> appID();
    static std::optional<std::string> appDescription();
    static std::optional<std::string> pendingConversationAccount();

    // Testing
    // Told every registration, request and URL as it is handed over, as "selector argument".
    static void setCallObserverForTesting(std::function<void(std::string_view call)> observer);

private:
    static void clearPendingConversationAccount();
    // Opens "natter://app/<AppID>/<extra>" once it is a valid address, clearing the pending account.
    static bool openClearingAccount(const std::string& extra);
    // Opens "natter://app/<AppID>/<extra>", with "&extmsg=" and the escaped extMsg when it is
    // non-empty; leaves the pending account.
    static bool openWithExtMsg(std::string extra, const std::optional<std::string>& extMsg);
    // Opens the URL in the system; NO for no URL.
    static bool open(const std::shared_ptr<platform::NSURL>& url);
};
