// The KW open platform's web share: the share pages the KW library opens when the KW application
// cannot take a share (the SDK's pages on the Orchard static-page host, shown in the library's own
// window; the browser's pages under "/api/" of the open-API host, shown in the KW browser), what
// their "发送" does, and the share-image upload the SDK's pages ask the library for.
//
// The pages are plain HTML whose links and redirects do what the vendor's scripts would: "发送"
// (Orchard: "发表") stores the share and redirects to the application's return address, "取消"
// links to it directly, and with an upload id the page offers the library's bridge calls
// ("openjsbridge://uploadImage?…", "openjsbridge://updateSDKWebShare?…"). The page is signed in
// as the platform's web user 10001, and a friend share goes to that user's first friend.
//
// Every query and body here comes from the phone: values are escaped before they go into markup
// or an address, and a page whose parameters are missing or unknown answers an error text.

#include "backend/kwopen/KWOpenPlatform.h"

#include <variant>

#include <httplib.h>

#include "backend/core/BackendContext.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/ServerClock.h"
#include "backend/kwopen/KWOpenRequest.h"
#include "backend/pages/HtmlPage.h"

namespace backend {

namespace {

constexpr char kSendPath[] = "/kwshare/send";
constexpr int64_t kWebUin = 10001;
constexpr size_t kMaxWebShareField = 8192;
constexpr size_t kMaxUploadIdBytes = 64;

std::string field(const std::map<std::string, std::string>& fields, const std::string& key)
{
    const auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
}

// "k=v&…" with every value escaped, in the order given.
std::string queryOf(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string query;
    for (const auto& [key, value] : pairs)
        query += (query.empty() ? "" : "&") + key + "=" + FormDecoding::percentEncode(value);
    return query;
}

std::string returnAddress(const std::string& appId, const std::string& ending)
{
    return "zodoruz" + appId + "://" + kKWCallbackHost + "/?#action=shareToKW&" + ending;
}

HttpReply errorPage(int status, const std::string& text)
{
    auto page = HtmlPage::reply("分享出错", "<p>" + HtmlPage::escape(text) + "</p>");
    page.status = status;
    return page;
}

// The error page for a share request that cannot be shown or stored: a broken query, a text past
// its bound, or no title.
std::optional<HttpReply> refusedShare(const KWOpenRequest& request)
{
    if (!request.refusal.empty())
        return errorPage(request.status, request.refusal);
    for (const auto* key : { "title", "summary", "targeturl", "imageUrl", "site" }) {
        if (field(request.fields, key).size() > kMaxWebShareField)
            return errorPage(400, std::string(key) + " 过长");
    }
    if (field(request.fields, "title").empty())
        return errorPage(400, "分享参数错误：缺少标题");
    return std::nullopt;
}

// A share page's query, or its "发送"'s: read and refused alike, with the values both use.
struct ShareQuery {
    std::map<std::string, std::string> fields;
    std::string appId;
    std::string title;
    std::string summary;
    std::string target;
};

// The query, or the error page that refuses it.
std::variant<ShareQuery, HttpReply> readShareQuery(ServiceCall& call)
{
    auto request = KWOpenRequest::read(call, KWOpenPlatform::kMaxMultipartBytes, KWOpenPlatform::kMaxQueryBytes);
    if (auto refused = refusedShare(request))
        return std::move(*refused);
    ShareQuery query;
    query.fields = std::move(request.fields);
    query.appId = field(query.fields, "appId");
    query.title = field(query.fields, "title");
    query.summary = field(query.fields, "summary");
    query.target = field(query.fields, "targeturl");
    return query;
}

HttpReply uploadJson(const nlohmann::json& body, int status = 200)
{
    HttpReply reply;
    reply.status = status;
    reply.body = Envelope::dump(body);
    return reply;
}

} // namespace

void KWOpenPlatform::installSharePages(ServiceHost& host)
{
    host.get("/open/connect/widget/mobile/sdk_orshare/index.htm",
        [this](ServiceCall& call) { return answerSharePage(call, true, "sdkweb"); });
    host.get("/open/connect/widget/mobile/kwshare/index.html",
        [this](ServiceCall& call) { return answerSharePage(call, false, "sdkweb"); });
    host.get("/api/check2", [this](ServiceCall& call) { return answerSharePage(call, true, "browser"); });
    host.get("/api/check", [this](ServiceCall& call) { return answerSharePage(call, false, "browser"); });
    host.get(kSendPath, [this](ServiceCall& call) { return answerShareSend(call); });
    host.post("/cgi-bin/qconn_share/upload_share_image",
        [this](ServiceCall& call) { return answerWebShareImage(call); });
}

HttpReply KWOpenPlatform::answerSharePage(ServiceCall& call, bool orchard, const std::string& route)
{
    auto read = readShareQuery(call);
    if (auto* refused = std::get_if<HttpReply>(&read))
        return std::move(*refused);
    const auto& [fields, appId, title, summary, target] = std::get<ShareQuery>(read);
    const auto uploadId = field(fields, "uploadid");
    call.decoded = { { "appId", appId }, { "title", title }, { "route", route }, { "orchard", orchard } };
    if (uploadId.size() > kMaxUploadIdBytes)
        return errorPage(400, "uploadid 过长");
    std::string picture = field(fields, "imageUrl");
    std::string friendName;
    {
        std::lock_guard lock(mutex_);
        if (!apps_.count(appId))
            return errorPage(400, "分享参数错误：应用未注册");
        if (picture.empty() && !uploadId.empty()) {
            const auto uploaded = webShareImages_.find(appId + ":" + uploadId);
            if (uploaded != webShareImages_.end())
                picture = uploaded->second;
        }
        const auto& friends = users_[kWebUin].friends;
        if (!orchard && !friends.empty())
            friendName = users_[friends.front()].nickname;
    }

    std::string body;
    if (const auto site = field(fields, "site"); !site.empty())
        body += "<p>来自 " + HtmlPage::escape(site) + "</p>";
    body += "<h2>" + HtmlPage::escape(title) + "</h2>";
    if (!summary.empty())
        body += "<p>" + HtmlPage::escape(summary) + "</p>";
    if (!target.empty())
        body += "<p>" + HtmlPage::escape(target) + "</p>";
    if (!picture.empty())
        body += "<img src=\"" + HtmlPage::escape(picture) + "\">";
    body += orchard ? "<p>分享到果园：王建国（10001）</p>" : "<p>发送给：" + HtmlPage::escape(friendName) + "</p>";

    const std::string send = std::string(kSendPath) + "?"
        + queryOf({ { "appId", appId }, { "title", title }, { "summary", summary }, { "targeturl", target },
            { "imageUrl", picture }, { "target", orchard ? "orchard" : "friend" }, { "route", route } });
    body += "<p><a href=\"" + HtmlPage::escape(send) + "\">" + (orchard ? "发表" : "发送") + "</a></p>";
    body += "<p><a href=\"" + HtmlPage::escape(returnAddress(appId, "result=cancel")) + "\">取消</a></p>";
    if (!uploadId.empty()) {
        const std::string upload = "openjsbridge://uploadImage?"
            + queryOf({ { "appid", appId }, { "openid", field(fields, "openid") },
                { "access_token", field(fields, "access_token") }, { "upload_opts", uploadId },
                { "context", uploadId } });
        const std::string stop
            = "openjsbridge://updateSDKWebShare?" + queryOf({ { "appid", appId }, { "sdkWebShare", "0" } });
        body += "<p><a href=\"" + HtmlPage::escape(upload) + "\">上传图片</a></p>";
        body += "<p><a href=\"" + HtmlPage::escape(call.path() + "?" + call.rawQuery()) + "\">刷新</a></p>";
        body += "<p><a href=\"" + HtmlPage::escape(stop) + "\">不再使用网页分享</a></p>";
    }
    return HtmlPage::reply(orchard ? "分享到果园" : "分享给KW好友", body);
}

HttpReply KWOpenPlatform::answerShareSend(ServiceCall& call)
{
    auto read = readShareQuery(call);
    if (auto* refused = std::get_if<HttpReply>(&read))
        return std::move(*refused);
    const auto& [fields, appId, title, summary, link] = std::get<ShareQuery>(read);
    const auto route = field(fields, "route");
    const auto target = field(fields, "target");
    if (route != "sdkweb" && route != "browser")
        return errorPage(400, "route 应为 sdkweb 或 browser");
    if (target != "friend" && target != "orchard")
        return errorPage(400, "target 应为 friend 或 orchard");
    {
        std::lock_guard lock(mutex_);
        const auto app = apps_.find(appId);
        if (app == apps_.end())
            return errorPage(400, "分享参数错误：应用未注册");
        nlohmann::json share = { { "route", route }, { "target", target }, { "uin", kWebUin }, { "sender", appId },
            { "senderName", app->second }, { "title", title }, { "description", summary }, { "url", link },
            { "previewBytes", 0 }, { "previewUrl", field(fields, "imageUrl") }, { "fileType", "news" },
            { "cflag", 0 } };
        const auto& friends = users_[kWebUin].friends;
        if (target == "friend" && !friends.empty())
            share["friend"] = friends.front();
        call.decoded = storeShareLocked(std::move(share));
    }
    HttpReply reply;
    reply.status = 302;
    reply.contentType = "text/html; charset=utf-8";
    reply.headers.emplace_back("Location", returnAddress(appId, "result=complete&response=%7B%22ret%22%3A0%7D"));
    return reply;
}

HttpReply KWOpenPlatform::answerWebShareImage(ServiceCall& call)
{
    auto request = KWOpenRequest::read(call, kMaxMultipartBytes, kMaxQueryBytes);
    if (!request.refusal.empty())
        return uploadJson({ { "retcode", -1 }, { "msg", request.refusal } }, request.status);
    const auto& fields = request.fields;
    const auto appId = field(fields, "appid");
    const auto uploadOpts = field(fields, "upload_opts");
    const auto image = request.files.find("share_image");
    nlohmann::json decoded = nlohmann::json::object();
    for (const auto* key : { "appid", "openid", "accesstoken", "upload_opts", "sdkv", "sdkp", "status_os",
             "status_machine", "status_version", "share_image.filename" })
        if (fields.count(key))
            decoded[key] = FormDecoding::sanitizeUtf8(field(fields, key));
    decoded["bytes"] = image == request.files.end() ? 0 : image->second.size();
    call.decoded = decoded;
    if (image == request.files.end() || image->second.empty())
        return uploadJson({ { "retcode", -2 }, { "msg", "share_image (a file) is required" } }, 400);
    if (uploadOpts.size() > kMaxUploadIdBytes)
        return uploadJson({ { "retcode", -3 }, { "msg", "upload_opts is too long" } }, 400);
    std::lock_guard lock(mutex_);
    if (!apps_.count(appId))
        return uploadJson({ { "retcode", -4 }, { "msg", "unknown appid" } }, 400);
    const auto address = storeShareImageLocked(image->second, call.header("Host"));
    if (!uploadOpts.empty())
        webShareImages_[appId + ":" + uploadOpts] = address;
    call.decoded["url"] = address;
    return uploadJson({ { "retcode", 0 }, { "url", address } });
}

} // namespace backend
