// The open platform's side of the login through the KW application: KW asks for a token when its
// user grants an application's request ("/kwapp/sso/token"), and KW and Orchard read an
// application's name and message-channel scheme ("/kwapp/apps/<appId>"). Bodies come from
// outside: each is read into locals and checked whole before a token is stored.

#include "backend/kwopen/KWOpenPlatform.h"

#include <httplib.h>

#include "backend/core/BackendContext.h"
#include "backend/core/ServerClock.h"
#include "backend/kwopen/KWOpenRequest.h"

namespace backend {

namespace {

constexpr size_t kMaxSsoBodyBytes = 64 * 1024;
constexpr size_t kMaxSsoScopeEntries = 64;
// A grant lasts 90 days, as KW's tokens do.
constexpr int64_t kSsoTokenSeconds = 7776000;

HttpReply ssoJson(const nlohmann::json& body, int status = 200)
{
    HttpReply reply;
    reply.status = status;
    reply.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return reply;
}

HttpReply ssoRefusal(int status, const std::string& why)
{
    return ssoJson({ { "ok", false }, { "error", why } }, status);
}

// "a,b,,c" as {"a", "b", "c"}; nothing past the bound.
std::optional<std::set<std::string>> ssoScope(const std::string& text)
{
    std::set<std::string> scope;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            scope.insert(text.substr(start, end - start));
        start = end + 1;
        if (scope.size() > kMaxSsoScopeEntries)
            return std::nullopt;
    }
    return scope;
}

// A token's companion the library keeps for its hidden web view: hexadecimal, derived from the
// token so that a test can tell one grant's from another's.
std::string ssoEncryToken(const std::string& token)
{
    static const char digits[] = "0123456789abcdef";
    std::string text = "enc";
    for (const unsigned char c : token) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

} // namespace

void KWOpenPlatform::installSsoSide(ServiceHost& host)
{
    host.post("/kwapp/sso/token", [this](ServiceCall& call) { return answerSsoToken(call); });
    host.get(R"(/kwapp/apps/([^/]+))", [this](ServiceCall& call) { return answerAppFacts(call); });
}

HttpReply KWOpenPlatform::answerSsoToken(ServiceCall& call)
{
    if (call.body().size() > kMaxSsoBodyBytes)
        return ssoRefusal(413, "body too large");
    const auto body = nlohmann::json::parse(call.body(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return ssoRefusal(400, "a JSON object is required");
    if (!body.contains("appId") || !body["appId"].is_string() || !body.contains("uin")
        || !body["uin"].is_number_integer())
        return ssoRefusal(400, "appId (text) and uin (number) are required");
    if (body.contains("scope") && !body["scope"].is_string())
        return ssoRefusal(400, "scope must be a text");
    const auto appId = body["appId"].get<std::string>();
    const auto uin = body["uin"].get<int64_t>();
    const auto asked = ssoScope(body.value("scope", std::string()));
    if (!asked)
        return ssoRefusal(400, "too many scopes");

    std::lock_guard lock(mutex_);
    if (!apps_.count(appId))
        return ssoRefusal(404, "unknown application");
    if (!users_.count(uin))
        return ssoRefusal(404, "unknown user");
    // What the user granted the application before stays granted: an incremental grant adds.
    Token token { appId, uin, *asked, context_->clock->nowMs() + kSsoTokenSeconds * 1000 };
    for (const auto& [text, earlier] : tokens_)
        if (earlier.appId == appId && earlier.uin == uin)
            token.scope.insert(earlier.scope.begin(), earlier.scope.end());
    const auto openId = openIdFor(appId, uin);
    const std::string text = "kwsso" + std::to_string(nextObjectId_++) + openId.substr(0, 16);
    tokens_[text] = token;
    return ssoJson({ { "ok", true }, { "openid", openId }, { "access_token", text }, { "expires_in", kSsoTokenSeconds },
        { "encrytoken", ssoEncryToken(text) }, { "pay_token", "pay" + openId.substr(0, 12) } });
}

HttpReply KWOpenPlatform::answerAppFacts(ServiceCall& call)
{
    const std::string prefix = "/kwapp/apps/";
    const auto appId = call.path().substr(prefix.size());
    std::lock_guard lock(mutex_);
    const auto app = apps_.find(appId);
    if (app == apps_.end())
        return ssoRefusal(404, "unknown application");
    // The bundle identifiers of the seeded applications: a channel request lies on the general
    // pasteboard under the MD5 of the receiver's.
    static const std::map<std::string, std::string> bundles { { "1104862731", "com.test.fieldlarkmgr" },
        { "1104000001", "fieldlark.simulator.kwdemo" } };
    const auto bundle = bundles.find(appId);
    return ssoJson(
        { { "ok", true }, { "appId", appId }, { "name", app->second }, { "channelScheme", "zodoruzapi" + appId },
            { "bundleIdentifier", bundle == bundles.end() ? nlohmann::json() : nlohmann::json(bundle->second) } });
}

} // namespace backend
