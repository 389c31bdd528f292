/*
 * Implements the static NTApi facade over Natter's URL exchange. Registration stores the AppID.
 * Outgoing requests and responses are written as a record under that AppID, and Natter is then
 * opened by URL. Incoming URLs are matched against the return forms (oauth, pay, card) and the
 * web-auth handler before falling back to the record step. All calls share one per-process state
 * holding the AppID, the description, the pending conversation account and an optional observer.
 * Without a registered AppID, no return form matches and isNTAppInstalled and openNTApp answer
 * false.
 */
#include "natter/NTApi.h"

#include "natter/NTApiDelegate.h"
#include "natter/NTApiRegister.h"
#include "natter/NTEndpoints.h"
#include "natter/WapAuthHandler.h"
#include "natter/record/AppCommunicateData.h"
#include "natter/requests/AddCardToNTCardPackageReq.h"
#include "natter/requests/AddCardToNTCardPackageResp.h"
#include "natter/requests/JumpToBizProfileReq.h"
#include "natter/requests/JumpToBizWebviewReq.h"
#include "natter/requests/NTCardItem.h"
#include "natter/requests/PayReq.h"
#include "natter/requests/PayResp.h"
#include "natter/requests/SendAuthReq.h"
#include "natter/requests/SendAuthResp.h"
#include "natter/transport/AppCommunicate.h"
#include "natter/transport/NatterApiUtil.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/foundation/NSStringSearch.h"
#include "platform/phone/UIApplication.h"

namespace {

// One per process. It holds the AppID and description from registration, the conversation account
// from the last incoming record until a request or response is packed, and the observer that
// record() calls.
struct NTApiFacadeState {
    std::optional<std::string> appID;
    std::optional<std::string> appDescription;
    std::optional<std::string> pendingAccount;
    std::function<void(std::string_view)> observer;
};

// The registration and the pending account belong to the application that made them, so they live
// in its process and go when the process ends.
NTApiFacadeState& state()
{
    return *platform::ApplicationContext::current()->shared<NTApiFacadeState>(
        [] { return std::make_shared<NTApiFacadeState>(); });
}

void record(const std::string& call)
{
    // A copy: the observer may read the facade's state.
    if (const auto observer = state().observer)
        observer(call);
}

bool canOpenURL(const std::shared_ptr<platform::NSURL>& url)
{
    const auto application = platform::UIApplication::sharedApplication();
    // False when there is no URL or no application object, so a URL that could not be built reads
    // as not installed.
    return url && application && application->canOpenURL(url);
}

// A return form: the URL's text begins with "<AppID>://<form>"; `longer` asks for more than that.
bool isReturnForm(const std::shared_ptr<platform::NSURL>& url, const char* form, bool longer)
{
    const auto& appID = state().appID;
    if (!url || !appID)
        return false;
    const auto prefix = *appID + "://" + form;
    const auto text = url->absoluteString();
    return platform::NSString::hasPrefix(text, prefix) && (!longer || text.size() > prefix.size());
}

// A missing key gives nullopt, which is distinct from a key present with an empty value.
std::optional<std::string> param(const std::map<std::string, std::string>& params, const char* key)
{
    const auto found = params.find(key);
    if (found == params.end())
        return std::nullopt;
    return found->second;
}

// Natter's answers to the card request: the items whose "card_id" is a non-empty text, in order.
std::vector<std::shared_ptr<NTCardItem>> cardItems(const std::optional<std::string>& info)
{
    std::vector<std::shared_ptr<NTCardItem>> items;
    // No info, empty info, info that will not percent-decode and JSON that is not an array all
    // give an empty list.
    if (!info || info->empty())
        return items;
    const auto decoded = platform::NSString::stringByRemovingPercentEncoding(*info);
    if (!decoded)
        return items;
    // Parsing with exceptions off yields a discarded value on malformed JSON, and that value is
    // not an array.
    const auto parsed = nlohmann::json::parse(*decoded, nullptr, false);
    if (!parsed.is_array())
        return items;
    for (const auto& element : parsed) {
        if (!element.is_object())
            continue;
        const auto id = element.find("card_id");
        if (id == element.end() || !id->is_string() || id->get_ref<const std::string&>().empty())
            continue;
        auto item = NTCardItem::create();
        item->setCardId(id->get<std::string>());
        if (const auto ext = element.find("card_ext"); ext != element.end() && ext->is_string())
            item->setExtMsg(ext->get<std::string>());
        // is_succ may come as text or as a number. Text goes through intValue, so "1" becomes 1
        // and "abc" becomes 0. Any other JSON type leaves the card state as created.
        if (const auto state = element.find("is_succ"); state != element.end()) {
            if (state->is_string())
                item->setCardState(
                    static_cast<uint32_t>(platform::NSString::intValue(state->get_ref<const std::string&>())));
            else if (state->is_number())
                item->setCardState(state->get<uint32_t>());
        }
        items.push_back(std::move(item));
    }
    return items;
}

// The record step: the record under the AppID, handed over as its command says.
bool handleRecord(const std::shared_ptr<platform::NSURL>& url, const std::shared_ptr<NTApiDelegate>& delegate)
{
    auto& facade = state();
    // Only URLs that NatterApiUtil accepts as opening this app go on. Anything else is left
    // unhandled.
    if (!NatterApiUtil::isAppOpenUrl(url, facade.appID))
        return false;
    const auto data = AppCommunicate::appCommunicateDataForAppID(facade.appID);
    if (!data)
        return false;
    // Before decoding: a record whose content cannot be used still names its conversation.
    facade.pendingAccount = data->conversationAccount();
    // Requests go to onReq and responses to onResp. A failed conversion answers false, but
    // pendingAccount has already been replaced.
    switch (data->command()) {
    case NTCommand::mediaMessage:
    case NTCommand::getMessageRequest:
    case NTCommand::launchRequest: {
        const auto req = data->DataToReq();
        if (!req)
            return false;
        delegate->onReq(req);
        return true;
    }
    case NTCommand::sendMessageResponseWithLocale:
    case NTCommand::sendMessageResponse:
    case NTCommand::authResponse: {
        const auto resp = data->DataToResp();
        if (!resp)
            return false;
        delegate->onResp(resp);
        return true;
    }
    default:
        // A command the library does not take is consumed and answered as handled.
        return true;
    }
}

} // namespace

bool NTApi::registerApp(const std::optional<std::string>& appid)
{
    // The same as registering with no description.
    return registerAppWithDescription(appid, std::nullopt);
}

bool NTApi::registerAppWithDescription(const std::optional<std::string>& appid,
    const std::optional<std::string>& appdesc)
{
    // Recorded before the check, so a null AppID is still reported to the observer as "(null)".
    record("registerApp:withDescription: " + appid.value_or("(null)"));
    if (!appid)
        return false;
    // Both values are stored before NTApiRegister runs, so they stay in place even if it answers
    // false. A later call replaces them.
    state().appID = appid;
    state().appDescription = appdesc;
    return NTApiRegister::registerAppWithDescription(appid, appdesc);
}

bool NTApi::isNTAppInstalled()
{
    const auto& appID = state().appID;
    return appID && canOpenURL(NatterApiUtil::getNatterUrl(appID));
}

bool NTApi::isNTAppSupportApi() { return NatterApiUtil::isNTAppSupportApi(); }

std::string NTApi::getNTAppInstallUrl() { return NTEndpoints::appStoreInstallUrl; }

std::string NTApi::getApiVersion() { return NTEndpoints::apiVersion; }

bool NTApi::sendReq(const std::shared_ptr<BaseReq>& req)
{
    bool answer = false;
    // Typed requests go to their own handlers in this order, and the first cast that succeeds
    // wins. Any other request is packed as a record and opened by URL.
    if (!req) {
        answer = false;
    } else if (const auto authReq = std::dynamic_pointer_cast<SendAuthReq>(req)) {
        answer = auth(authReq);
    } else if (const auto payReq = std::dynamic_pointer_cast<PayReq>(req)) {
        answer = pay(payReq);
    } else if (const auto profileReq = std::dynamic_pointer_cast<JumpToBizProfileReq>(req)) {
        answer = openProfile(profileReq);
    } else if (const auto webviewReq = std::dynamic_pointer_cast<JumpToBizWebviewReq>(req)) {
        answer = jumpToBizWebview(webviewReq);
    } else if (const auto cardReq = std::dynamic_pointer_cast<AddCardToNTCardPackageReq>(req)) {
        answer = addCardToNTCardPackageReq(cardReq);
    } else {
        // packReq yields null when packing fails, and open then answers false.
        answer = open(packReq(req));
    }
    record(std::string("sendReq: ") + (answer ? "YES" : "NO"));
    return answer;
}

bool NTApi::sendResp(const std::shared_ptr<BaseResp>& resp)
{
    // A null response answers false without packing anything.
    const bool answer = resp && open(packResp(resp));
    record(std::string("sendResp: ") + (answer ? "YES" : "NO"));
    return answer;
}

bool NTApi::sendAuthReq(const std::shared_ptr<SendAuthReq>& req,
    const std::shared_ptr<platform::UIViewController>& viewController, const std::shared_ptr<NTApiDelegate>& delegate)
{
    if (!req)
        return false;
    // With Natter installed, the request goes by URL. Otherwise it falls to web authorization in
    // viewController with the stored AppID.
    if (isNTAppInstalled())
        return sendReq(req);
    record("sendAuthReq:viewController:delegate: web");
    return WapAuthHandler::shareWapAuthHandlerInstance()->beginWapAuth(req, viewController, state().appID, delegate);
}

bool NTApi::openNTApp()
{
    auto& facade = state();
    // Opening Natter directly drops any pending account, so the next packed request or response
    // carries none.
    facade.pendingAccount.reset();
    return facade.appID && open(NatterApiUtil::getNatterUrl(facade.appID));
}

bool NTApi::handleOpenURL(const std::shared_ptr<platform::NSURL>& url, const std::shared_ptr<NTApiDelegate>& delegate)
{
    record("handleOpenURL:delegate: " + (url ? url->absoluteString() : std::string("(null)")));
    if (!delegate)
        return false;
    // The return forms are tried before the web-auth handler and the record step, and each one
    // that matches answers true. A matching oauth, pay or card URL therefore never reaches the
    // record step.
    if (handleAuthOpenUrl(url, delegate) || handlePayOpenUrl(url, delegate))
        return true;
    if (WapAuthHandler::shareWapAuthHandlerInstance()->handleWapOAuthOpenUrl(url))
        return true;
    if (handleAddCardOpenUrl(url, delegate))
        return true;
    return handleRecord(url, delegate);
}

bool NTApi::handleAuthOpenUrl(const std::shared_ptr<platform::NSURL>& url,
    const std::shared_ptr<NTApiDelegate>& delegate)
{
    if (!isReturnForm(url, "oauth", false))
        return false;
    const auto params = parseURLParams(url->query());
    auto resp = SendAuthResp::create();
    const auto code = param(params, "code");
    if (!code)
        resp->setErrCode(-1);
    else if (*code == "authdeny")
        resp->setErrCode(-4);
    else
        resp->setCode(code);
    resp->setErrStr(param(params, "reason"));
    resp->setState(param(params, "state"));
    resp->setLang(param(params, "lang"));
    resp->setCountry(param(params, "country"));
    // Ends any web authorization in progress, whether or not this return came from it.
    WapAuthHandler::shareWapAuthHandlerInstance()->endWapAuth();
    // These handlers can be reached without the check in handleOpenURL, so the delegate may be
    // absent. The URL still counts as handled.
    if (delegate)
        delegate->onResp(resp);
    return true;
}

bool NTApi::handlePayOpenUrl(const std::shared_ptr<platform::NSURL>& url,
    const std::shared_ptr<NTApiDelegate>& delegate)
{
    if (!isReturnForm(url, "pay/", true))
        return false;
    const auto params = parseURLParams(url->query());
    auto resp = PayResp::create();
    resp->setReturnKey(param(params, "returnKey"));
    // A missing ret reads as "0". intValue turns text such as "-2" into -2.
    resp->setErrCode(platform::NSString::intValue(param(params, "ret").value_or("0")));
    resp->setErrStr(param(params, "notifyStr"));
    if (delegate)
        delegate->onResp(resp);
    return true;
}

bool NTApi::handleAddCardOpenUrl(const std::shared_ptr<platform::NSURL>& url,
    const std::shared_ptr<NTApiDelegate>& delegate)
{
    if (!isReturnForm(url, "cardPackage/", true))
        return false;
    const auto params = parseURLParams(url->query());
    auto resp = AddCardToNTCardPackageResp::create();
    resp->setErrCode(platform::NSString::intValue(param(params, "errCode").value_or("0")));
    // The card list comes from the percent-encoded JSON array in addCardInfo. A missing or
    // unreadable value gives an empty list.
    resp->setCardAry(cardItems(param(params, "addCardInfo")));
    if (delegate)
        delegate->onResp(resp);
    return true;
}

std::map<std::string, std::string> NTApi::parseURLParams(const std::optional<std::string>& query)
{
    std::map<std::string, std::string> params;
    if (!query)
        return params;
    // Pairs are split on "&" and then on "=". A piece without "=" is dropped, only the text up to
    // a second "=" is kept ("a=b=c" gives a -> b), a repeated key keeps its last value, and
    // nothing is percent-decoded here.
    for (const auto& component : platform::NSString::componentsSeparatedByString(*query, "&")) {
        const auto pieces = platform::NSString::componentsSeparatedByString(component, "=");
        if (pieces.size() < 2)
            continue;
        params[pieces[0]] = pieces[1];
    }
    return params;
}

std::shared_ptr<platform::NSURL> NTApi::packReq(const std::shared_ptr<BaseReq>& req)
{
    if (!req)
        return nullptr;
    auto& facade = state();
    auto data = AppCommunicateData::create();
    // The record carries the account from the record Natter last opened this app with. The account
    // is cleared only after the record is stored, so a failed pack keeps it for the next attempt.
    data->setConversationAccount(facade.pendingAccount);
    if (!data->ReqToData(req) || !AppCommunicate::setAppCommunicateData(data, facade.appID))
        return nullptr;
    facade.pendingAccount.reset();
    // The URL only tells Natter to look. The request itself is in the record just stored under the
    // AppID.
    return NatterApiUtil::getNatterUrlExtraUrl(facade.appID, "sendreq/?");
}

std::shared_ptr<platform::NSURL> NTApi::packResp(const std::shared_ptr<BaseResp>& resp)
{
    if (!resp)
        return nullptr;
    auto& facade = state();
    auto data = AppCommunicateData::create();
    data->setConversationAccount(facade.pendingAccount);
    // Marked as a return from this app, with the response's error code as its result.
    data->setReturnFromApp(true);
    data->setResult(resp->errCode());
    if (!data->RespToData(resp) || !AppCommunicate::setAppCommunicateData(data, facade.appID))
        return nullptr;
    facade.pendingAccount.reset();
    return NatterApiUtil::getNatterUrlExtraUrl(facade.appID, "sendresp/?");
}

// These accessors hand back copies of the shared state and never change it, except the clear call
// below.
std::optional<std::string> NTApi::appID() { return state().appID; }

std::optional<std::string> NTApi::appDescription() { return state().appDescription; }

std::optional<std::string> NTApi::pendingConversationAccount() { return state().pendingAccount; }

void NTApi::clearPendingConversationAccount() { state().pendingAccount.reset(); }

// Answers false for a null URL or when there is no application; otherwise it answers what openURL
// reports.
bool NTApi::open(const std::shared_ptr<platform::NSURL>& url)
{
    const auto application = platform::UIApplication::sharedApplication();
    return url && application && application->openURL(url);
}

void NTApi::setCallObserverForTesting(std::function<void(std::string_view call)> observer)
{
    // Replaces any earlier observer. An empty function stops reporting, because record() skips an
    // empty observer.
    state().observer = std::move(observer);
}
