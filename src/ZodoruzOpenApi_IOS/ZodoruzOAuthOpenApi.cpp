// The facade's open-API operations: the plain calls of the open platform and their answers, the
// generic CGI call, cancelling, the encrypted token and the nickname's HTML escapes. Each call is
// an `APIBase` kept in the facade's table of pending calls until its answer comes; answers reach
// the session delegate's operation of the same name through its table of response operations.

#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

#include <algorithm>
#include <cctype>

#include "platform/net/NSURL.h"

#include "platform/foundation/NSStringFormat.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/ConfigManager.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCAPIRequest.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCDataReport.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOpenSDKErrorUtil.h"
#include "src/ZodoruzOpenApi_IOS/TCUiKit.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiUtil.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzPlainCall.h"

namespace {

using PlainCall = ZodoruzPlainCall;
using Conversion = ZodoruzConversion;

// The rows give, in order, the path under the API root, the HTTP method, the delegate's selector,
// the facade's handler, whether a zero ret code is converted, the usage name reported (nullptr
// means none), and whether upload progress is forwarded.
const PlainCall kGetUserInfo { "user/get_simple_userinfo", "GET",
    "getUserInfoResponse:", &ZodoruzOAuth::getUserInfoResponse, Conversion::None, nullptr, false };
// The nickname for the head-image editor: the answer goes to the editor, never to the delegate.
const PlainCall kGetUserInfoForEditor { "user/get_simple_userinfo", "GET",
    "getUserInfoResponse:", &ZodoruzOAuth::getUserInfoNotUserResponse, Conversion::None, nullptr, false };
const PlainCall kListAlbum { "photo/list_album", "GET", "getListAlbumResponse:", &ZodoruzOAuth::getListAlbumResponse,
    Conversion::None, nullptr, false };
const PlainCall kListPhoto { "photo/list_photo", "GET", "getListPhotoResponse:", &ZodoruzOAuth::getListPhotoResponse,
    Conversion::None, nullptr, false };
const PlainCall kAddShare { "share/add_share", "POST", "addShareResponse:", &ZodoruzOAuth::addShareResponse,
    Conversion::None, "share/add_share", false };
// The only row in this table with progress on, so only its uploads reach apiBaseDidSendBodyData.
const PlainCall kUploadPic { "photo/upload_pic", "POST", "uploadPicResponse:", &ZodoruzOAuth::uploadPicResponse,
    Conversion::None, "photo/upload_pic", true };
const PlainCall kAddAlbum { "photo/add_album", "POST", "addAlbumResponse:", &ZodoruzOAuth::addAlbumResponse,
    Conversion::None, nullptr, false };
const PlainCall kAddOneBlog { "blog/add_one_blog", "POST", "addOneBlogResponse:", &ZodoruzOAuth::addOneBlogResponse,
    Conversion::None, nullptr, false };
const PlainCall kCheckPageFans { "user/check_page_fans", "GET",
    "checkPageFansResponse:", &ZodoruzOAuth::checkPageFansResponse, Conversion::None, nullptr, false };
const PlainCall kAddTopic { "shuoshuo/add_topic", "POST", "addTopicResponse:", &ZodoruzOAuth::addTopicResponse,
    Conversion::None, "shuoshuo/add_topic", false };
// These four rows convert a successful answer before the delegate sees it. The other rows pass it
// on as it came.
const PlainCall kVipInfo { "user/get_vip_info", "GET", "getVipInfoResponse:", &ZodoruzOAuth::getVipInfoResponse,
    Conversion::ServerRet, nullptr, false };
const PlainCall kVipRichInfo { "user/get_vip_rich_info", "GET",
    "getVipRichInfoResponse:", &ZodoruzOAuth::getVipRichInfoResponse, Conversion::ServerRet, nullptr, false };
const PlainCall kMatchNickTips { "friends/match_nick_tips_weibo", "GET",
    "matchNickTipsResponse:", &ZodoruzOAuth::matchNickTipsResponse, Conversion::ServerRet, nullptr, false };
const PlainCall kIntimateFriends { "friends/get_intimate_friends_weibo", "GET",
    "getIntimateFriendsResponse:", &ZodoruzOAuth::getIntimateFriendsResponse, Conversion::ServerRet, nullptr, false };

// Pending calls are keyed by the seq's decimal text; for example, seq 42 gives "42". Every add,
// lookup and delete must use this same form.
std::string seqKey(std::int32_t seq) { return platform::NSString::stringWithFormat("%d", seq); }

// Scanning resumes just past the inserted text, so the replacement is never matched again. For
// example, replacing "\n" in "a\nb" gives a, a newline, then b.
void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The nickname of a successful profile answer, unescaped; nothing otherwise.
std::optional<std::string> nicknameOf(const std::shared_ptr<APIResponse>& response)
{
    // Only a zero ret code with an object body counts. A missing or non-string nickname gives
    // nothing, so callers keep the earlier nickname.
    if (!response || response->retCode != 0 || !response->jsonResponse.is_object())
        return std::nullopt;
    const auto found = response->jsonResponse.find("nickname");
    if (found == response->jsonResponse.end() || !found->is_string())
        return std::nullopt;
    return ZodoruzOAuth::stringByTCOSDKReplacingHtmlEscapes(found->get<std::string>());
}

} // namespace

// The order matters. "&#92;n" first misses the "\n" step, then becomes a backslash followed by n,
// and is never turned into a newline.
std::optional<std::string> ZodoruzOAuth::stringByTCOSDKReplacingHtmlEscapes(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::string out = *text;
    replaceAll(out, "\\n", "\n");
    replaceAll(out, "&#92;", "\\");
    replaceAll(out, "&#39;", "'");
    replaceAll(out, "&quot;", "\"");
    replaceAll(out, "&lt;", "<");
    replaceAll(out, "&gt;", ">");
    return out;
}

// Returns false only when the session or the open id is not valid.
bool ZodoruzOAuth::sendPlainCall(const ZodoruzPlainCall& row, nlohmann::json& params)
{
    return startPlainCall(row, params) != nullptr;
}

// The handler is wrapped in a selector that casts the target back to the facade. Only rows that
// ask for progress get the facade as progress delegate. A non-empty uin and skey together take the
// skey root, sending no token or open id; otherwise the token route is used. The call is returned
// so that callers can read its seq.
std::shared_ptr<APIBase> ZodoruzOAuth::startPlainCall(const ZodoruzPlainCall& row, nlohmann::json& params)
{
    if (!isSessionValid() || !isOpenIdValid())
        return nullptr;
    const auto handler = row.handler;
    APIBaseSelector selector = [handler](APIBaseTarget& target, const std::shared_ptr<APIResponse>& response) {
        if (auto* facade = dynamic_cast<ZodoruzOAuth*>(&target))
            (facade->*handler)(response);
    };
    std::weak_ptr<APIBaseDelegate> progress;
    if (row.progress)
        progress = std::static_pointer_cast<APIBaseDelegate>(shared_from_this());
    auto call = APIBase::initWithTarget(std::static_pointer_cast<APIBaseTarget>(shared_from_this()),
        std::move(selector), row.method, progress, nullptr);
    if (uin_ && !uin_->empty() && skey_ && !skey_->empty())
        call->openUrlBySkey(std::string(TCOSDKEndpoints::kOpenApiSkeyRoot) + row.path, skey_, uin_, appId_, params);
    else
        call->openUrl(std::string(TCOSDKEndpoints::kOpenApiRoot) + row.path, accessToken_, openId_, appId_, params);
    // The pending table holds the call until its answer deletes it by seq, so the call outlives
    // this function.
    addAPIRequest(call);
    if (row.usage)
        TCDataReport::staReportApi(row.usage);
    return call;
}

void ZodoruzOAuth::answerPlainCall(const ZodoruzPlainCall& row, const std::shared_ptr<APIResponse>& response)
{
    if (!response)
        return;
    // Keeps the facade alive through the delegate's call, which may drop the last reference.
    const auto self = shared_from_this();
    // The entry is removed before the delegate is checked, so an answer that nobody listens to
    // still frees its call.
    deleteAPIRequestBySeq(seqKey(response->seq));
    const auto delegate = sessionDelegate();
    if (!delegate || !delegate->respondsToSelector(row.selector))
        return;
    // Example: a vip-info answer with ret 0 is converted before delivery, an album-list answer
    // with ret 0 goes as is, and a non-zero ret is never converted.
    if (row.conversion == Conversion::ServerRet && response->retCode == 0)
        TCOpenSDKErrorUtil::apiResponseConvert(response);
    delegate->performResponse(row.selector, response);
}

// --- The plain calls ---

bool ZodoruzOAuth::getUserInfo()
{
    nlohmann::json params = nlohmann::json::object();
    // The head-image editor asked for the nickname: this one answer goes to the editor.
    if (!userGetUserInfo_) {
        userGetUserInfo_ = true;
        return sendPlainCall(kGetUserInfoForEditor, params);
    }
    return sendPlainCall(kGetUserInfo, params);
}

bool ZodoruzOAuth::getListAlbum()
{
    nlohmann::json params = nlohmann::json::object();
    return sendPlainCall(kListAlbum, params);
}

bool ZodoruzOAuth::getListPhotoWithParams(nlohmann::json& params) { return sendPlainCall(kListPhoto, params); }
bool ZodoruzOAuth::addShareWithParams(nlohmann::json& params) { return sendPlainCall(kAddShare, params); }
bool ZodoruzOAuth::uploadPicWithParams(nlohmann::json& params) { return sendPlainCall(kUploadPic, params); }
bool ZodoruzOAuth::addAlbumWithParams(nlohmann::json& params) { return sendPlainCall(kAddAlbum, params); }
bool ZodoruzOAuth::addOneBlogWithParams(nlohmann::json& params) { return sendPlainCall(kAddOneBlog, params); }
bool ZodoruzOAuth::checkPageFansWithParams(nlohmann::json& params) { return sendPlainCall(kCheckPageFans, params); }
bool ZodoruzOAuth::addTopicWithParams(nlohmann::json& params) { return sendPlainCall(kAddTopic, params); }

bool ZodoruzOAuth::getVipInfo()
{
    nlohmann::json params = nlohmann::json::object();
    return sendPlainCall(kVipInfo, params);
}

bool ZodoruzOAuth::getVipRichInfo()
{
    nlohmann::json params = nlohmann::json::object();
    return sendPlainCall(kVipRichInfo, params);
}

bool ZodoruzOAuth::matchNickTips(nlohmann::json& params) { return sendPlainCall(kMatchNickTips, params); }
bool ZodoruzOAuth::getIntimateFriends(nlohmann::json& params) { return sendPlainCall(kIntimateFriends, params); }

// --- Their answers ---

void ZodoruzOAuth::getUserInfoResponse(const std::shared_ptr<APIResponse>& response)
{
    // The nickname is updated before the delegate sees the answer, and only from a successful
    // answer.
    if (const auto nickname = nicknameOf(response))
        userNick_ = nickname;
    answerPlainCall(kGetUserInfo, response);
}

void ZodoruzOAuth::getUserInfoNotUserResponse(const std::shared_ptr<APIResponse>& response)
{
    // Unlike answerPlainCall, it never tells the session delegate. A nickname goes to the editor
    // under "nick".
    if (!response)
        return;
    const auto self = shared_from_this();
    deleteAPIRequestBySeq(seqKey(response->seq));
    const auto nickname = nicknameOf(response);
    if (!nickname)
        return;
    userNick_ = nickname;
    if (tcUiKit_)
        tcUiKit_->setViewControllerData(nlohmann::json { { "nick", *nickname } });
}

void ZodoruzOAuth::getListAlbumResponse(const std::shared_ptr<APIResponse>& r) { answerPlainCall(kListAlbum, r); }
void ZodoruzOAuth::getListPhotoResponse(const std::shared_ptr<APIResponse>& r) { answerPlainCall(kListPhoto, r); }
void ZodoruzOAuth::addShareResponse(const std::shared_ptr<APIResponse>& r) { answerPlainCall(kAddShare, r); }
void ZodoruzOAuth::uploadPicResponse(const std::shared_ptr<APIResponse>& r) { answerPlainCall(kUploadPic, r); }
void ZodoruzOAuth::addAlbumResponse(const std::shared_ptr<APIResponse>& r) { answerPlainCall(kAddAlbum, r); }
void ZodoruzOAuth::addOneBlogResponse(const std::shared_ptr<APIResponse>& r) { answerPlainCall(kAddOneBlog, r); }
void ZodoruzOAuth::checkPageFansResponse(const std::shared_ptr<APIResponse>& r) { answerPlainCall(kCheckPageFans, r); }
void ZodoruzOAuth::addTopicResponse(const std::shared_ptr<APIResponse>& r) { answerPlainCall(kAddTopic, r); }
void ZodoruzOAuth::getVipInfoResponse(const std::shared_ptr<APIResponse>& r) { answerPlainCall(kVipInfo, r); }
void ZodoruzOAuth::getVipRichInfoResponse(const std::shared_ptr<APIResponse>& r) { answerPlainCall(kVipRichInfo, r); }
void ZodoruzOAuth::matchNickTipsResponse(const std::shared_ptr<APIResponse>& r) { answerPlainCall(kMatchNickTips, r); }
void ZodoruzOAuth::getIntimateFriendsResponse(const std::shared_ptr<APIResponse>& r)
{
    answerPlainCall(kIntimateFriends, r);
}

// --- Upload progress ---

void ZodoruzOAuth::apiBaseDidSendBodyData(APIBase& call, std::int32_t written, std::int32_t total,
    std::int32_t expected)
{
    // Forwarded only when the delegate answers the selector. The call's user data tells the
    // delegate which upload it is.
    const auto delegate = sessionDelegate();
    if (delegate
        && delegate->respondsToSelector(
            "zodoruzOAuth:didSendBodyData:totalBytesWritten:totalBytesExpectedToWrite:userData:"))
        delegate->zodoruzOAuthDidSendBodyData(*this, written, total, expected, call.userData());
}

// --- The generic CGI call ---

std::shared_ptr<TCAPIRequest> ZodoruzOAuth::cgiRequestWithURL(const std::shared_ptr<platform::NSURL>& url,
    const std::string& method, const nlohmann::json& params, const std::weak_ptr<TCAPIRequestCallback>& callback)
{
    // Copies each key of object params into the request and ignores params of any other type.
    // Returns the request only when it was sent, and null otherwise.
    if (!url)
        return nullptr;
    auto request = TCAPIRequest::initWithURL(url->absoluteString(), method);
    if (!request)
        return nullptr;
    if (params.is_object())
        for (const auto& [key, value] : params.items())
            request->setObject(key, value);
    return sendAPIRequest(request, callback) ? request : nullptr;
}

bool ZodoruzOAuth::sendAPIRequest(const std::shared_ptr<TCAPIRequest>& request,
    const std::weak_ptr<TCAPIRequestCallback>& callback)
{
    // The request's own tryLoad must succeed before its URL and method are checked.
    if (!request || !isSessionValid() || !isOpenIdValid() || !request->tryLoad())
        return false;
    const auto& address = request->apiURL();
    std::string method = request->method();
    // The method is matched in any case; for example, "post" becomes "POST" and passes.
    std::transform(method.begin(), method.end(), method.begin(), [](unsigned char c) { return std::toupper(c); });
    if (address.empty() || (method != "GET" && method != "POST"))
        return false;
    APIBaseSelector selector = [](APIBaseTarget& target, const std::shared_ptr<APIResponse>& response) {
        if (auto* facade = dynamic_cast<ZodoruzOAuth*>(&target))
            facade->onCGIRequestDidResponse(response);
    };
    auto call = APIBase::initWithTarget(std::static_pointer_cast<APIBaseTarget>(shared_from_this()),
        std::move(selector), method, request->paramUserData());
    nlohmann::json params = request->params();
    call->openUrl(address, accessToken_, openId_, appId_, params);
    call->setCgiRequest(request);
    // The key is read from the seq before the call is added. It is then given to the request,
    // together with the facade held weakly, so that the request can find its pending call.
    const auto key = seqKey(call->seq());
    addAPIRequest(call);
    request->setRequestKey(key);
    request->setZodoruzOAuth(weak_from_this());
    request->setCallback(callback);
    return true;
}

void ZodoruzOAuth::onCGIRequestDidResponse(const std::shared_ptr<APIResponse>& response)
{
    if (!response)
        return;
    // Every CGI answer with ret 0 is converted before the request sees it.
    if (response->retCode == 0)
        TCOpenSDKErrorUtil::apiResponseConvert(response);
    const auto key = seqKey(response->seq);
    // A call already gone from the table delivers nothing to its request, but the delete below
    // still runs.
    if (const auto call = apiRequest(key)) {
        if (const auto& request = call->cgiRequest())
            request->apiBaseDidResponse(*call, response);
    }
    deleteAPIRequestBySeq(key);
}

// --- Control ---

bool ZodoruzOAuth::cancel(const nlohmann::json& userData)
{
    // Cancels at most one call: the first pending one, in the table's order, whose user data
    // equals the given JSON.
    if (apiRequests_.empty())
        return false;
    for (const auto& [key, call] : apiRequests_) {
        // The design compares identities, so a call without user data matches an absent one.
        if (call && call->userData() == userData) {
            // Copies the key and the call before the delete erases the entry the loop refers to.
            // Returning right after keeps the loop from touching the erased entry.
            const auto keep = call;
            const auto name = key;
            keep->cancel();
            deleteAPIRequestBySeq(name);
            return true;
        }
    }
    return false;
}

void ZodoruzOAuth::cancelAllAPIRequest()
{
    // Deliberately keeps the entries: the design's cancel-all stops the answers and nothing more.
    for (const auto& [key, call] : apiRequests_)
        if (call)
            call->cancel();
}

std::string ZodoruzOAuth::localEncrytedToken() const
{
    // Each missing token, app id or open id enters the salted text as "(null)". The result changes
    // whenever any of the three changes.
    const auto salted = platform::NSString::stringWithFormat("remoter&kit&wsxed***80357%%%%%@%@%@share5.2",
        accessToken_.value_or("(null)"), appId_.value_or("(null)"), openId_.value_or("(null)"));
    return *ZodoruzApiUtil::md5(salted);
}

// Sets the shared configuration's web-view share flag to 1.
void ZodoruzOAuth::openSDKWebViewKWShareEnable() { ConfigManager::GetInstance()->setSdkWebViewConfigEnable(1); }
