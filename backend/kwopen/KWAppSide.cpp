// The KW open platform's side for the KW and Orchard applications on the phone ("/kwapp/…": the
// signed-in user's friends, the shares they send, the Orchard feed), and two addresses the KW
// library reaches directly: the presence service ("/getonline") and the share-image upload
// ("/kwconnectopen/upload_share_image"). Every body and query here comes from outside: each is
// read into locals and checked whole before anything is stored.

#include "backend/kwopen/KWOpenPlatform.h"

#include <algorithm>

#include <httplib.h>

#include "backend/control/ControlPort.h"
#include "backend/core/BackendContext.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/ServerClock.h"
#include "backend/kwopen/KWOpenRequest.h"

namespace backend {

namespace {

// Caps the share body and also each text field read through shareText, including the Base64
// preview before its decoded size is checked.
constexpr size_t kMaxShareBodyBytes = 2 * 1024 * 1024;
// The KW library sends preview images of at most 1 MiB.
constexpr size_t kMaxPreviewBytes = 1024 * 1024;
constexpr size_t kMaxTitleBytes = 4096;
constexpr size_t kMaxDescriptionBytes = 8192;
constexpr size_t kMaxUrlBytes = 8192;
constexpr size_t kMaxSenderBytes = 256;
// Caps how many numbers one presence query may ask about.
constexpr size_t kMaxPresenceUins = 200;
// The stored shares and images are bounded lists: once past these counts, the oldest entry is
// dropped.
constexpr size_t kMaxStoredShares = 5000;
constexpr size_t kMaxStoredImages = 200;
constexpr char kShareImagePath[] = "/kwconnectopen/share_image/";

// Answers the given JSON with the given status, which is 200 unless the caller says otherwise.
HttpReply appJson(const nlohmann::json& body, int status = 200)
{
    HttpReply reply;
    reply.status = status;
    reply.body = Envelope::dump(body);
    return reply;
}

HttpReply appRefusal(int status, const std::string& why)
{
    return appJson({ { "ok", false }, { "error", why } }, status);
}

// A missing uin and a value that parseInteger refuses both give nothing, and the caller answers
// both with 400.
std::optional<int64_t> queryUin(const ServiceCall& call)
{
    if (!call.request.has_param("uin"))
        return std::nullopt;
    return FormDecoding::parseInteger(call.request.get_param_value("uin"));
}

bool isBase64(const std::string& text)
{
    // Base64 text comes in groups of four characters, so any other length is refused at once.
    if (text.size() % 4 != 0)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter
            = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        // '=' is allowed only in the last two places, and in the second-to-last place only when
        // the last is '=' too: "QQ==" and "QUI=" pass, "Q=Q=" does not.
        const bool padding = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
        if (!letter && !padding)
            return false;
    }
    return true;
}

size_t base64Size(const std::string& text)
{
    if (text.empty())
        return 0;
    // Each group of four characters holds three bytes, less one per '=', so "QQ==" gives 4 / 4 × 3
    // − 2 = 1 byte. Text that passed isBase64 and isn't empty is at least four characters long, so
    // looking two characters back stays in range.
    size_t padding = text.back() == '=' ? (text[text.size() - 2] == '=' ? 2 : 1) : 0;
    return text.size() / 4 * 3 - padding;
}

// A share body's text field: absent gives the empty text; another kind or past `limit` bytes is
// refused with the field's name.
std::optional<std::string> shareText(const nlohmann::json& body, const char* key, size_t limit, std::string& why)
{
    const auto found = body.find(key);
    // A JSON null counts the same as an absent field.
    if (found == body.end() || found->is_null())
        return std::string();
    if (!found->is_string()) {
        why = std::string(key) + " must be a text";
        return std::nullopt;
    }
    if (found->get_ref<const std::string&>().size() > limit) {
        why = std::string(key) + " is longer than " + std::to_string(limit) + " bytes";
        return std::nullopt;
    }
    return found->get<std::string>();
}

} // namespace

void KWOpenPlatform::installAppSide(ServiceHost& host)
{
    host.get("/kwapp/friends", [this](ServiceCall& call) { return answerFriends(call); });
    host.post("/kwapp/shares", [this](ServiceCall& call) { return answerShare(call); });
    host.get("/kwapp/orchard/feed", [this](ServiceCall& call) { return answerOrchardFeed(call); });
    host.any("/getonline", [this](ServiceCall& call) { return answerOnline(call); });
    host.post("/kwconnectopen/upload_share_image", [this](ServiceCall& call) { return answerShareImage(call); });
    // Images are numbered from 1 by their place in the list, so 1.jpg is the oldest image still
    // kept; 0 and numbers past the end answer 404.
    host.get(R"(/kwconnectopen/share_image/(\d+)\.jpg)", [this](ServiceCall& call) {
        const auto index = FormDecoding::parseInteger(call.request.matches[1].str());
        std::lock_guard lock(mutex_);
        if (!index || *index < 1 || static_cast<size_t>(*index) > shareImages_.size())
            return appRefusal(404, "no such image");
        HttpReply reply;
        reply.body = shareImages_[static_cast<size_t>(*index) - 1];
        reply.contentType = "image/jpeg";
        return reply;
    });
}

HttpReply KWOpenPlatform::answerForQueryUser(ServiceCall& call,
    const std::function<HttpReply(int64_t uin, const User& user)>& answer)
{
    const auto uin = queryUin(call);
    if (!uin)
        return appRefusal(400, "uin (a number) is required");
    // The lock stays held while `answer` runs, so the callbacks read users_ directly and must not
    // take mutex_ again.
    std::lock_guard lock(mutex_);
    const auto user = users_.find(*uin);
    if (user == users_.end())
        return appRefusal(404, "unknown user");
    call.decoded = { { "uin", *uin } };
    return answer(*uin, user->second);
}

HttpReply KWOpenPlatform::answerFriends(ServiceCall& call)
{
    return answerForQueryUser(call, [this](int64_t uin, const User& user) {
        auto friends = nlohmann::json::array();
        // Friends whose uin has no user are skipped rather than refused.
        for (const auto friendUin : user.friends) {
            const auto found = users_.find(friendUin);
            if (found != users_.end())
                friends.push_back({ { "uin", friendUin }, { "nickname", found->second.nickname },
                    { "online", found->second.online } });
        }
        return appJson({ { "ok", true }, { "uin", uin }, { "nickname", user.nickname }, { "friends", friends } });
    });
}

HttpReply KWOpenPlatform::answerShare(ServiceCall& call)
{
    if (call.body().size() > kMaxShareBodyBytes)
        return appRefusal(413, "the body is larger than " + std::to_string(kMaxShareBodyBytes) + " bytes");
    const auto body = nlohmann::json::parse(call.body(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return appRefusal(400, "the body must be a JSON object");
    // A route of another JSON kind reads as empty text and is refused with the same message as an
    // unknown route.
    const auto route = body.value("route", nlohmann::json()).is_string() ? body["route"].get<std::string>() : "";
    if (route != "app" && route != "sdkweb" && route != "browser")
        return appRefusal(400, "route must be \"app\", \"sdkweb\" or \"browser\"");
    const auto target = body.value("target", nlohmann::json()).is_string() ? body["target"].get<std::string>() : "";
    if (target != "friend" && target != "orchard")
        return appRefusal(400, "target must be \"friend\" or \"orchard\"");
    // Without a uin, the share is sent as user 10001.
    int64_t uin = 10001;
    if (body.contains("uin")) {
        if (!body["uin"].is_number_integer())
            return appRefusal(400, "uin must be a number");
        uin = body["uin"].get<int64_t>();
    }
    std::string why;
    // Each field is read only if the ones before it succeeded, so `why` keeps the first failure,
    // and an empty preview result means that some field was refused.
    const auto sender = shareText(body, "sender", kMaxSenderBytes, why);
    const auto senderName = sender ? shareText(body, "senderName", kMaxSenderBytes, why) : std::nullopt;
    const auto title = senderName ? shareText(body, "title", kMaxTitleBytes, why) : std::nullopt;
    const auto description = title ? shareText(body, "description", kMaxDescriptionBytes, why) : std::nullopt;
    const auto url = description ? shareText(body, "url", kMaxUrlBytes, why) : std::nullopt;
    const auto previewUrl = url ? shareText(body, "previewUrl", kMaxUrlBytes, why) : std::nullopt;
    const auto fileType = previewUrl ? shareText(body, "fileType", kMaxSenderBytes, why) : std::nullopt;
    const auto preview = fileType ? shareText(body, "preview", kMaxShareBodyBytes, why) : std::nullopt;
    if (!preview)
        return appRefusal(400, why);
    // sender was read as optional text, but a share needs a nonempty one.
    if (sender->empty())
        return appRefusal(400, "sender is required");
    if (!isBase64(*preview))
        return appRefusal(400, "preview must be Base64");
    // The limit applies to the decoded bytes, which are computed from the text without decoding
    // it.
    if (base64Size(*preview) > kMaxPreviewBytes)
        return appRefusal(413, "preview is larger than " + std::to_string(kMaxPreviewBytes) + " bytes");
    uint64_t cflag = 0;
    if (body.contains("cflag")) {
        // Accepts any non-negative integer, whether the JSON parser stored it as unsigned or as
        // signed.
        if (!body["cflag"].is_number_unsigned() && !(body["cflag"].is_number_integer() && body["cflag"] >= 0))
            return appRefusal(400, "cflag must be a number from 0");
        cflag = body["cflag"].get<uint64_t>();
    }
    std::optional<int64_t> friendUin;
    if (target == "friend") {
        if (!body.contains("friend") || !body["friend"].is_number_integer())
            return appRefusal(400, "friend (a number) is required for a friend share");
        friendUin = body["friend"].get<int64_t>();
    }
    // Every check that needs no stored state is done before the lock; from here on, the user lists
    // are read and the share is stored under one hold.
    std::lock_guard lock(mutex_);
    const auto user = users_.find(uin);
    if (user == users_.end())
        return appRefusal(404, "unknown user");
    // A friend share must name one of the sender's own friends.
    if (friendUin
        && std::find(user->second.friends.begin(), user->second.friends.end(), *friendUin)
            == user->second.friends.end())
        return appRefusal(400, "friend is not a friend of " + std::to_string(uin));
    nlohmann::json share = { { "route", route }, { "target", target }, { "uin", uin }, { "sender", *sender },
        { "senderName", *senderName }, { "title", *title }, { "description", *description }, { "url", *url },
        { "previewBytes", base64Size(*preview) }, { "previewUrl", *previewUrl }, { "fileType", *fileType },
        { "cflag", cflag } };
    if (friendUin)
        share["friend"] = *friendUin;
    // The stored copy, which now carries its id and time, is what both the reply and the call's
    // decoded record show.
    share = storeShareLocked(std::move(share));
    call.decoded = share;
    return appJson({ { "ok", true }, { "share", share } });
}

nlohmann::json KWOpenPlatform::storeShareLocked(nlohmann::json share)
{
    // Ids keep rising when the oldest shares are dropped, so trimming doesn't reuse an id.
    share["id"] = nextShareId_++;
    share["atMs"] = context_->clock->nowMs();
    shares_.push_back(share);
    // Each call adds one share and removes at most one, which keeps the list at no more than
    // kMaxStoredShares.
    if (shares_.size() > kMaxStoredShares)
        shares_.erase(shares_.begin());
    const auto user = users_.find(share.value("uin", int64_t { 0 }));
    // Only orchard shares from a known sender become a post on that user's feed; friend shares
    // stay only in the share list.
    if (share["target"] == "orchard" && user != users_.end()) {
        user->second.posts.push_back({ { "kind", "orchard" }, { "share_id", share["id"] }, { "title", share["title"] },
            { "description", share["description"] }, { "url", share["url"] }, { "senderName", share["senderName"] },
            { "atMs", share["atMs"] } });
    }
    return share;
}

HttpReply KWOpenPlatform::answerOrchardFeed(ServiceCall& call)
{
    return answerForQueryUser(call, [](int64_t uin, const User& user) {
        auto posts = nlohmann::json::array();
        // Newest first; what the open API's "add_share" posts shows there too.
        for (auto post = user.posts.rbegin(); post != user.posts.rend(); ++post) {
            const auto kind = post->value("kind", std::string());
            // Posts of other kinds stay on the user but are not shown in this feed.
            if (kind == "orchard" || kind == "share")
                posts.push_back(*post);
        }
        return appJson({ { "ok", true }, { "uin", uin }, { "posts", posts } });
    });
}

HttpReply KWOpenPlatform::answerOnline(ServiceCall& call)
{
    // "Type=1&111:222:": the numbers are not a key and a value, so the raw query is read here.
    const std::string query = call.rawQuery();
    if (query.size() > kMaxQueryBytes)
        return appRefusal(414, "the query is longer than " + std::to_string(kMaxQueryBytes) + " bytes");
    const auto amp = query.find('&');
    // The query must begin with exactly "Type=1" followed by '&'; for example, "Type=1&111:222:"
    // asks about users 111 and 222.
    if (query.substr(0, amp) != "Type=1" || amp == std::string::npos)
        return appRefusal(400, "the query must be Type=1& followed by numbers, each ending in \":\"");
    std::vector<int64_t> uins;
    size_t start = amp + 1;
    // Every number must end in ':', so a trailing number without one is refused. Nothing after the
    // '&' gives an empty list and an empty answer.
    while (start < query.size()) {
        const auto colon = query.find(':', start);
        if (colon == std::string::npos)
            return appRefusal(400, "each number ends in \":\"");
        const auto number = FormDecoding::parseInteger(std::string_view(query).substr(start, colon - start));
        if (!number)
            return appRefusal(400,
                "\"" + FormDecoding::sanitizeUtf8(query.substr(start, colon - start)) + "\" is not a number");
        uins.push_back(*number);
        // Counted as each number is added, so the refusal comes at the first number past the
        // limit.
        if (uins.size() > kMaxPresenceUins)
            return appRefusal(400, "at most " + std::to_string(kMaxPresenceUins) + " numbers");
        start = colon + 1;
    }
    std::string answer;
    std::lock_guard lock(mutex_);
    for (const auto uin : uins) {
        const auto found = users_.find(uin);
        // Unknown users read as offline. The answer keeps the query's order, with one
        // "online_st=…;" per number, duplicates included.
        answer += std::string("online_st=") + (found != users_.end() && found->second.online ? "1" : "0") + ";";
    }
    call.decoded = { { "uins", uins } };
    HttpReply reply;
    reply.body = answer;
    reply.contentType = "text/plain;charset=UTF-8";
    return reply;
}

HttpReply KWOpenPlatform::answerShareImage(ServiceCall& call)
{
    auto request = KWOpenRequest::read(call, kMaxMultipartBytes, kMaxQueryBytes);
    if (!request.refusal.empty())
        return appRefusal(request.status, request.refusal);
    const auto image = request.files.find("share_image");
    // An empty file counts as missing.
    if (image == request.files.end() || image->second.empty())
        return appRefusal(400, "share_image (a file) is required");
    std::lock_guard lock(mutex_);
    const auto address = storeShareImageLocked(image->second, call.header("Host"));
    call.decoded = { { "bytes", image->second.size() }, { "url", address } };
    return appJson({ { "ret", 0 }, { "result", { { "url", address } } } });
}

std::string KWOpenPlatform::storeShareImageLocked(const std::string& bytes, const std::string& host)
{
    // At the limit, the oldest image goes first, which moves every remaining image down one
    // number.
    if (shareImages_.size() >= kMaxStoredImages) {
        shareImages_.erase(shareImages_.begin());
        // The pages' uploaded pictures name images by their place, which has just moved.
        webShareImages_.clear();
    }
    shareImages_.push_back(bytes);
    // The address takes the caller's Host header without its port: Host "h:8080" gives the host
    // part "h". The number in the address is the list's new size, which is the new image's place.
    return "http://" + FormDecoding::sanitizeUtf8(host.substr(0, host.find(':'))) + kShareImagePath
        + std::to_string(shareImages_.size()) + ".jpg";
}

void KWOpenPlatform::installAppSideControl(ServiceHost& control)
{
    control.get("/control/kw/shares", [this](ServiceCall&) {
        std::lock_guard lock(mutex_);
        return controlOk({ { "shares", shares_ } });
    });
    control.del("/control/kw/shares", [this](ServiceCall&) {
        std::lock_guard lock(mutex_);
        shares_.clear();
        // Clearing the shares also removes the orchard posts they made from every feed; posts of
        // other kinds stay.
        for (auto& [uin, user] : users_) {
            auto& posts = user.posts;
            posts.erase(std::remove_if(posts.begin(), posts.end(),
                            [](const nlohmann::json& post) { return post.value("kind", std::string()) == "orchard"; }),
                posts.end());
        }
        return controlOk();
    });
    control.post("/control/kw/online", [this](ServiceCall& call) {
        const auto body = nlohmann::json::parse(call.body(), nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return controlError(400, "the body must be a JSON object");
        if (!body.contains("uin") || !body["uin"].is_number_integer())
            return controlError(400, "uin (a number) is required");
        if (!body.contains("online") || !body["online"].is_boolean())
            return controlError(400, "online must be true or false");
        std::lock_guard lock(mutex_);
        const auto user = users_.find(body["uin"].get<int64_t>());
        if (user == users_.end())
            return controlError(404, "unknown user");
        // Only known users can be set, and the reply echoes the state now stored.
        user->second.online = body["online"].get<bool>();
        return controlOk({ { "uin", user->first }, { "online", user->second.online } });
    });
}

} // namespace backend
