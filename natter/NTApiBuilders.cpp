// The facade's address builders: the requests that travel as Natter addresses rather than as an
// exchange record. Each checks its request (NTRequestLimits), builds the address and opens it.
//
// Every text taken from a request is escaped as a query value before it goes into an address, so
// that a space does not make the address invalid and an "&" or "#" in a name cannot change the
// request Natter reads; plain values keep their bytes.

#include "natter/NTApi.h"

#include "natter/record/NTRequestLimits.h"
#include "natter/requests/AddCardToNTCardPackageReq.h"
#include "natter/requests/JumpToBizProfileReq.h"
#include "natter/requests/JumpToBizWebviewReq.h"
#include "natter/requests/NTCardItem.h"
#include "natter/requests/PayReq.h"
#include "natter/requests/SendAuthReq.h"
#include "natter/transport/NTApiNSStringURLArgumentsAdditions.h"
#include "natter/transport/NatterApiUtil.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSStringEscaping.h"

namespace {

using NTApiNSStringURLArgumentsAdditions::ntApi_stringByEscapingForURLArgument;

// The escaped value; nothing for an absent one or one that is no UTF-8 text.
std::optional<std::string> argument(const std::optional<std::string>& value)
{
    if (!value)
        return std::nullopt;
    return ntApi_stringByEscapingForURLArgument(*value);
}

} // namespace

bool NTApi::openWithExtMsg(std::string extra, const std::optional<std::string>& extMsg)
{
    if (extMsg && !extMsg->empty()) {
        const auto escaped = argument(extMsg);
        if (!escaped)
            return false;
        extra += "&extmsg=" + *escaped;
    }
    return open(NatterApiUtil::getNatterUrlExtraUrl(appID(), extra));
}

bool NTApi::openClearingAccount(const std::string& extra)
{
    const auto url = NatterApiUtil::getNatterUrlExtraUrl(appID(), extra);
    if (!url)
        return false;
    // The login and pay addresses end the conversation a record named, as a written record does.
    clearPendingConversationAccount();
    return open(url);
}

bool NTApi::auth(const std::shared_ptr<SendAuthReq>& req)
{
    if (!req)
        return false;
    if (!NatterApiUtil::isiOS7plus()) {
        // Below 7 the login travels as a record; writing it clears the pending account.
        return open(packReq(req));
    }
    if (!NTRequestLimits::authAddressFits(req->scope()))
        return false;
    const auto scope = argument(req->scope());
    // Without a state the address ends in "state=".
    const auto state = req->state() ? argument(req->state()) : std::optional<std::string>("");
    if (!scope || !state)
        return false;
    return openClearingAccount("auth/?scope=" + *scope + "&state=" + *state);
}

bool NTApi::pay(const std::shared_ptr<PayReq>& req)
{
    if (!req || !NTRequestLimits::payRequestFits(*req))
        return false;
    const auto nonceStr = argument(req->nonceStr());
    const auto package = argument(req->package());
    const auto partnerId = argument(req->partnerId());
    const auto prepayId = argument(req->prepayId());
    const auto sign = argument(req->sign());
    if (!nonceStr || !package || !partnerId || !prepayId || !sign)
        return false;
    return openClearingAccount("pay/?nonceStr=" + *nonceStr + "&package=" + *package + "&partnerId=" + *partnerId
        + "&prepayId=" + *prepayId + "&timeStamp=" + std::to_string(req->timeStamp()) + "&sign=" + *sign
        + "&signType=SHA1");
}

bool NTApi::openProfile(const std::shared_ptr<JumpToBizProfileReq>& req)
{
    if (!req || !NTRequestLimits::profileRequestFits(*req))
        return false;
    const auto username = argument(req->username());
    if (!username)
        return false;
    std::string extra = "openprofile/?username=" + *username + "&profiletype=" + std::to_string(req->profileType());
    return openWithExtMsg(extra, req->extMsg());
}

bool NTApi::jumpToBizWebview(const std::shared_ptr<JumpToBizWebviewReq>& req)
{
    if (!req || !NTRequestLimits::bizWebviewRequestFits(*req))
        return false;
    const auto tousrname = argument(req->tousrname());
    if (!tousrname)
        return false;
    std::string extra = "jumptobizwebview/?webtype=" + std::to_string(req->webType()) + "&tousername=" + *tousrname;
    return openWithExtMsg(extra, req->extMsg());
}

bool NTApi::addCardToNTCardPackageReq(const std::shared_ptr<AddCardToNTCardPackageReq>& req)
{
    if (!req || !NTRequestLimits::cardCountFits(req->cardAry().size()))
        return false;
    nlohmann::json cards = nlohmann::json::object();
    std::size_t index = 0;
    for (const auto& item : req->cardAry()) {
        if (!item || !NTRequestLimits::cardItemFits(*item))
            return false;
        if (!item->extMsg() || item->extMsg()->empty())
            item->setExtMsg(std::string());
        cards["id" + std::to_string(index)] = *item->cardId();
        cards["ext" + std::to_string(index)] = *item->extMsg();
        ++index;
    }
    if (cards.empty() || !platform::NSJSONSerialization::isValidJSONObject(cards))
        return false;
    const auto text = platform::NSJSONSerialization::dataWithJSONObject(cards, platform::NSJSONWritingPrettyPrinted);
    if (!text.hasValue())
        return false;
    // The JSON goes whole into the query: what may not stand in a URL is escaped, and so are "%",
    // "#" and "&", which would otherwise end the query, cut the address or be read as escapes.
    const auto escaped = platform::CFURLCreateStringByAddingPercentEscapes("cardpackage/?" + text.value(), "", "%#&");
    if (!escaped)
        return false;
    return open(NatterApiUtil::getNatterUrlExtraUrl(appID(), *escaped));
}
