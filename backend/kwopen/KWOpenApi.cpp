// The KW open platform's open-API answers over its demo data, and its control routes.

#include <httplib.h>

#include "backend/control/ControlPort.h"
#include "backend/core/BackendContext.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/ListingPage.h"
#include "backend/core/ServerClock.h"
#include "backend/kwopen/KWOpenPlatform.h"

namespace backend {

namespace {

// A missing key yields an empty text, so required-field checks treat absent and empty alike.
std::string kwApiField(const std::map<std::string, std::string>& fields, const std::string& key)
{
    auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
}

// Every required-field check returns this shape, and the caller sends it back as the API answer.
nlohmann::json kwMissing(const std::string& key)
{
    return { { "ret", 100001 }, { "msg", "missing parameter " + key } };
}

// The full set given to control-made tokens when no scope list is supplied; it is built once.
const std::set<std::string>& kwAllPermissions()
{
    static const std::set<std::string> all = { "get_simple_userinfo", "list_album", "list_photo", "add_share",
        "upload_pic", "add_album", "add_one_blog", "check_page_fans", "add_topic", "get_vip_info", "get_vip_rich_info",
        "match_nick_tips_weibo", "get_intimate_friends_weibo", "set_user_face" };
    return all;
}

// The open platform sends nicknames HTML-escaped, in its own small set of escapes, which the
// library undoes: a nickname with markup or quotes reaches the application only through them.
std::string kwEscapedNickname(const std::string& nickname)
{
    // `Tom<"x">` becomes `Tom&lt;&quot;x&quot;&gt;`, and a newline becomes the two characters
    // backslash and n. Other characters pass unchanged.
    std::string out;
    for (const char c : nickname) {
        switch (c) {
        case '\\':
            out += "&#92;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Two fixed albums per user, with ids built from the uin: uin 10001 gives "A10001-1" and
// "A10001-2".
nlohmann::json kwDemoAlbums(int64_t uin)
{
    return nlohmann::json::array({
        { { "albumid", "A" + std::to_string(uin) + "-1" }, { "classid", 100 }, { "createtime", 1420070400 },
            { "desc", "田间地头" }, { "name", "推广现场" }, { "picnum", 2 }, { "priv", 1 } },
        { { "albumid", "A" + std::to_string(uin) + "-2" }, { "classid", 101 }, { "createtime", 1422748800 },
            { "desc", "" }, { "name", "乡村小店" }, { "picnum", 1 }, { "priv", 1 } },
    });
}

} // namespace

nlohmann::json KWOpenPlatform::performOpenApi(const std::string& path, const std::string& appId, int64_t uin,
    const std::map<std::string, std::string>& fields, const std::map<std::string, std::string>& files)
{
    // operator[] default-constructs a user for a uin that is not yet stored. Every writing path
    // appends to this user's posts through post.
    auto& user = users_[uin];
    // Draws from nextObjectId_, the counter that tokens and sessions also use, so ids keep rising
    // across all of them.
    auto newId = [this] { return std::to_string(nextObjectId_++); };
    // Stamps the kind and the current time, appends the object, and returns the stamped copy for
    // use in replies.
    auto post = [&](const std::string& kind, nlohmann::json object) {
        object["kind"] = kind;
        object["atMs"] = context_->clock->nowMs();
        user.posts.push_back(object);
        return object;
    };
    if (path == "user/get_simple_userinfo") {
        return { { "ret", 0 }, { "msg", "" }, { "nickname", kwEscapedNickname(user.nickname) }, { "gender", "男" },
            { "figureurl", "http://kwopenapi.fieldlark.test/face/" + std::to_string(uin) + ".png" },
            { "vip", user.vip ? "1" : "0" }, { "level", std::to_string(user.vipLevel) },
            { "is_yellow_year_vip", "0" } };
    }
    if (path == "photo/list_album") {
        auto albums = kwDemoAlbums(uin);
        // Albums made by add_album sit in posts with kind "album" and are appended after the two
        // demo albums, so albumnum counts both.
        for (const auto& object : user.posts) {
            if (object.value("kind", "") == "album")
                albums.push_back(object);
        }
        return { { "ret", 0 }, { "albumnum", albums.size() }, { "album", albums } };
    }
    if (path == "photo/list_photo") {
        auto albumId = kwApiField(fields, "albumid");
        if (albumId.empty())
            return kwMissing("albumid");
        auto photos = nlohmann::json::array();
        // Any albumid, known or not, gets two photos. "A1-1" gives the llocs "A1-1-p1" and
        // "A1-1-p2", with URLs ending "A1-1-1.jpg" and "A1-1-2.jpg".
        for (int i = 1; i <= 2; ++i) {
            photos.push_back({ { "lloc", albumId + "-p" + std::to_string(i) }, { "name", "照片" + std::to_string(i) },
                { "large_image",
                    { { "url",
                        "http://kwopenapi.fieldlark.test/photo/" + albumId + "-" + std::to_string(i) + ".jpg" } } } });
        }
        return { { "ret", 0 }, { "total", photos.size() }, { "photos", photos } };
    }
    if (path == "share/add_share") {
        if (kwApiField(fields, "title").empty())
            return kwMissing("title");
        if (kwApiField(fields, "url").empty())
            return kwMissing("url");
        // Both fields are checked before an id is drawn, so a refusal uses up no id.
        auto id = newId();
        post("share",
            { { "share_id", id }, { "title", kwApiField(fields, "title") }, { "url", kwApiField(fields, "url") } });
        return { { "ret", 0 }, { "msg", "" }, { "share_id", id } };
    }
    if (path == "user/set_user_face")
        return storeUserFaceLocked(uin, user, fields, files);
    if (path == "photo/upload_pic") {
        // The picture must be present and non-empty. Only its byte count and the
        // "picture.filename" field are recorded.
        auto picture = files.find("picture");
        if (picture == files.end() || picture->second.empty())
            return kwMissing("picture");
        auto id = newId();
        post("photo",
            { { "lloc", id }, { "albumid", kwApiField(fields, "albumid") }, { "bytes", picture->second.size() },
                { "filename", kwApiField(fields, "picture.filename") } });
        // sloc repeats lloc, and the dimensions are always zero.
        return { { "ret", 0 }, { "albumid", kwApiField(fields, "albumid") }, { "lloc", id }, { "sloc", id },
            { "height", 0 }, { "width", 0 } };
    }
    if (path == "photo/add_album") {
        if (kwApiField(fields, "albumname").empty())
            return kwMissing("albumname");
        // At uin 10001 with the counter at 7, the id is "A10001-n7"; createtime is in seconds,
        // from nowMs divided by 1000.
        auto id = "A" + std::to_string(uin) + "-n" + newId();
        auto album = post("album",
            { { "albumid", id }, { "classid", 100 }, { "createtime", context_->clock->nowMs() / 1000 },
                { "desc", kwApiField(fields, "albumdesc") }, { "name", kwApiField(fields, "albumname") },
                { "picnum", 0 }, { "priv", 1 } });
        // ret is added only to the returned copy, which also carries the kind and atMs that post
        // stamped; the stored album has no ret.
        album["ret"] = 0;
        return album;
    }
    if (path == "blog/add_one_blog") {
        if (kwApiField(fields, "title").empty())
            return kwMissing("title");
        auto id = newId();
        post("blog",
            { { "blogid", id }, { "title", kwApiField(fields, "title") },
                { "content", kwApiField(fields, "content") } });
        return { { "ret", 0 }, { "blogid", id } };
    }
    if (path == "user/check_page_fans") {
        auto page = kwApiField(fields, "page_id");
        if (page.empty())
            return kwMissing("page_id");
        // Answers 1 when page_id is "10001" or the caller's uin is 10001, and 0 otherwise.
        return { { "ret", 0 }, { "isfans", page == "10001" || uin == 10001 ? 1 : 0 } };
    }
    if (path == "shuoshuo/add_topic") {
        if (kwApiField(fields, "con").empty())
            return kwMissing("con");
        auto id = newId();
        post("topic", { { "tid", id }, { "con", kwApiField(fields, "con") } });
        return { { "ret", 0 }, { "data", { { "tid", id } } } };
    }
    if (path == "user/get_vip_info")
        return { { "ret", 0 }, { "is_vip", user.vip ? 1 : 0 }, { "vip_level", user.vipLevel }, { "is_year_vip", 0 } };
    if (path == "user/get_vip_rich_info")
        return { { "ret", 0 }, { "is_recharge_vip", user.vip ? 1 : 0 }, { "recharge_vip_level", user.vipLevel } };
    // The two friend lists.
    auto info = nlohmann::json::array();
    // Any path not matched above falls through to a friend list. For match_nick_tips_weibo,
    // friends whose nickname lacks the match text are dropped, and an empty match keeps all of
    // them. Friends no longer stored are skipped, and each open id is computed for the calling
    // application.
    const auto match = kwApiField(fields, "match");
    for (auto friendUin : user.friends) {
        auto found = users_.find(friendUin);
        if (found == users_.end())
            continue;
        if (path == "friends/match_nick_tips_weibo" && found->second.nickname.find(match) == std::string::npos)
            continue;
        info.push_back({ { "name", "kw" + std::to_string(friendUin) }, { "nick", found->second.nickname },
            { "openid", openIdFor(appId, friendUin) } });
    }
    return { { "ret", 0 }, { "data", { { "info", info } } } };
}

void KWOpenPlatform::installControl(ServiceHost& control)
{
    // Allowed report kinds; an absent kind is passed on as an empty text.
    static const std::set<std::string> kinds = { "usage", "login", "share", "statistic", "speed" };
    control.get("/control/kw/reports", [this](ServiceCall& call) {
        const std::string kind = call.request.has_param("kind") ? call.request.get_param_value("kind") : "";
        if (!kind.empty() && !kinds.count(kind))
            return controlError(400, "kind must be usage, login, share, statistic or speed");
        // since defaults to 0; a value that does not parse as an integer answers 400.
        int64_t since = 0;
        if (call.request.has_param("since")) {
            auto parsed = FormDecoding::parseInteger(call.request.get_param_value("since"));
            if (!parsed)
                return controlError(400, "since must be a number");
            since = *parsed;
        }
        return controlOk({ { "reports", reportsSince(kind, since) } });
    });
    // The other control groups are installed from here, so calling installControl registers them
    // all.
    installAppSideControl(control);
    installDialogsControl(control);
    installLoginControl(control);
    installUserFaceControl(control);
    control.del("/control/kw/reports", [this](ServiceCall&) {
        std::lock_guard lock(mutex_);
        reports_.clear();
        return controlOk();
    });
    control.get("/control/kw/config", [this](ServiceCall&) {
        std::lock_guard lock(mutex_);
        nlohmann::json state = nlohmann::json::object();
        // Only the parts that are set appear. raw is made valid UTF-8 for the JSON reply, and
        // status and for appear only alongside raw.
        if (scripted_.policy)
            state["policy"] = *scripted_.policy;
        if (scripted_.subcode)
            state["subcode"] = *scripted_.subcode;
        if (scripted_.raw) {
            state["raw"] = FormDecoding::sanitizeUtf8(*scripted_.raw);
            state["status"] = scripted_.status;
            state["for"] = scripted_.rawFor;
        }
        return controlOk({ { "config", state } });
    });
    control.post("/control/kw/config", [this](ServiceCall& call) {
        auto body = nlohmann::json::parse(call.body(), nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return controlError(400, "the body must be a JSON object");
        std::lock_guard lock(mutex_);
        if (body.contains("policy")) {
            if (!body["policy"].is_object())
                return controlError(400, "policy must be an object");
            scripted_.policy = body["policy"];
        }
        if (body.contains("subcode"))
            scripted_.subcode = body["subcode"];
        if (body.contains("raw")) {
            if (!body["raw"].is_string())
                return controlError(400, "raw must be a text");
            // status defaults to 200 and must lie in 100 to 599; for defaults to empty and may
            // otherwise be only "policy" or "check".
            const auto status = body.value("status", 200);
            const auto which = body.value("for", std::string());
            if (status < 100 || status > 599 || (!which.empty() && which != "policy" && which != "check"))
                return controlError(400, "status must be an HTTP status and for policy or check");
            scripted_.raw = body["raw"].get<std::string>();
            scripted_.status = status;
            scripted_.rawFor = which;
        }
        return controlOk();
    });
    control.del("/control/kw/config", [this](ServiceCall&) {
        std::lock_guard lock(mutex_);
        // Restores every scripted field to Scripted's defaults at once.
        scripted_ = Scripted {};
        return controlOk();
    });
    control.post("/control/kw/tokens", [this](ServiceCall& call) {
        auto body = nlohmann::json::parse(call.body(), nullptr, false);
        if (body.is_discarded() || !body.is_object() || !body.contains("appId") || !body["appId"].is_string()
            || !body.contains("uin") || !body["uin"].is_number_integer())
            return controlError(400, "appId (text) and uin (number) are required");
        const auto appId = body["appId"].get<std::string>();
        const auto uin = body["uin"].get<int64_t>();
        std::lock_guard lock(mutex_);
        // The application and the user must both already exist; nothing is created here.
        if (!apps_.count(appId) || !users_.count(uin))
            return controlError(400, "unknown application or user");
        // Starts with every permission. A given scope list replaces it, non-string entries are
        // skipped, and an empty list leaves no scope.
        Token token { appId, uin, kwAllPermissions(), 0 };
        if (body.contains("scope")) {
            if (!body["scope"].is_array())
                return controlError(400, "scope must be a list");
            token.scope.clear();
            for (const auto& name : body["scope"]) {
                if (name.is_string())
                    token.scope.insert(name.get<std::string>());
            }
        }
        // In seconds. A missing or non-integer value falls back to 7776000, and expiresAtMs is now
        // plus that many thousand ms.
        const int64_t expiresIn = body.contains("expiresIn") && body["expiresIn"].is_number_integer()
            ? body["expiresIn"].get<int64_t>()
            : 7776000;
        token.expiresAtMs = context_->clock->nowMs() + expiresIn * 1000;
        const std::string text = "kwtoken" + std::to_string(nextObjectId_++) + openIdFor(appId, uin).substr(0, 16);
        tokens_[text] = token;
        return controlOk(
            { { "accessToken", text }, { "openId", openIdFor(appId, uin) }, { "expiresAtMs", token.expiresAtMs } });
    });
    control.post("/control/kw/sessions", [this](ServiceCall& call) {
        auto body = nlohmann::json::parse(call.body(), nullptr, false);
        if (body.is_discarded() || !body.is_object() || !body.contains("uin") || !body["uin"].is_number_integer())
            return controlError(400, "uin (number) is required");
        const auto uin = body["uin"].get<int64_t>();
        std::lock_guard lock(mutex_);
        if (!users_.count(uin))
            return controlError(400, "unknown user");
        // The skey is "@kw", then the shared counter, then the first 8 characters of openIdFor
        // called with "skey" as the application id.
        const std::string skey = "@kw" + std::to_string(nextObjectId_++) + openIdFor("skey", uin).substr(0, 8);
        sessions_[skey] = uin;
        return controlOk({ { "skey", skey }, { "uin", uin } });
    });
    // Reports an open id for every stored application, not just those holding tokens.
    auto describeUser = [this](int64_t uin, const User& user) {
        nlohmann::json openIds = nlohmann::json::object();
        for (const auto& [appId, name] : apps_)
            openIds[appId] = openIdFor(appId, uin);
        return nlohmann::json { { "uin", uin }, { "nickname", user.nickname }, { "vip", user.vip },
            { "vipLevel", user.vipLevel }, { "friends", user.friends }, { "online", user.online },
            { "face", user.face }, { "openIds", openIds }, { "posts", user.posts } };
    };
    control.get(R"(/control/kw/users/(\d+))", [this, describeUser](ServiceCall& call) {
        // The pattern allows only digits, but a number that does not parse leaves uin empty and
        // answers 404.
        auto uin = FormDecoding::parseInteger(call.request.matches[1].str());
        std::lock_guard lock(mutex_);
        auto found = uin ? users_.find(*uin) : users_.end();
        if (found == users_.end())
            return controlError(404, "unknown user");
        return controlOk({ { "user", describeUser(found->first, found->second) } });
    });
    control.post(R"(/control/kw/users/(\d+))", [this, describeUser](ServiceCall& call) {
        auto uin = FormDecoding::parseInteger(call.request.matches[1].str());
        auto body = nlohmann::json::parse(call.body(), nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return controlError(400, "the body must be a JSON object");
        std::lock_guard lock(mutex_);
        auto found = uin ? users_.find(*uin) : users_.end();
        if (found == users_.end())
            return controlError(404, "unknown user");
        // Decoded aside and checked before anything of the user changes.
        User changed = found->second;
        if (body.contains("nickname")) {
            if (!body["nickname"].is_string())
                return controlError(400, "nickname must be a text");
            changed.nickname = body["nickname"].get<std::string>();
        }
        if (body.contains("vip")) {
            if (!body["vip"].is_boolean())
                return controlError(400, "vip must be true or false");
            changed.vip = body["vip"].get<bool>();
        }
        if (body.contains("online")) {
            if (!body["online"].is_boolean())
                return controlError(400, "online must be true or false");
            changed.online = body["online"].get<bool>();
        }
        if (body.contains("friends")) {
            if (!body["friends"].is_array())
                return controlError(400, "friends must be a list");
            // The list is replaced as a whole. Each item must be an integer naming a stored user,
            // and one bad item refuses the whole body.
            changed.friends.clear();
            for (const auto& item : body["friends"]) {
                if (!item.is_number_integer() || !users_.count(item.get<int64_t>()))
                    return controlError(400, "friends must name known users");
                changed.friends.push_back(item.get<int64_t>());
            }
        }
        // Reached only after every check has passed, so the reply describes the user as now
        // stored.
        found->second = std::move(changed);
        return controlOk({ { "user", describeUser(found->first, found->second) } });
    });
}

} // namespace backend
