// The KW open platform's web login page ("/oauth2.0/m_authorize" over HTTPS), the vendor's error
// pages on the home host and the Orchard static host's token page. They are plain HTML whose links
// and redirects do what the real pages' scripts would: "授权并登录" leads to the grant address,
// which issues a token for the signed-in demo user (王建国, 10001) and redirects to the caller's
// redirect address (the web view's form) or to the application's return address with the token
// enciphered under the login's key (the browser's form).
//
// This side writes the token cipher on its own (each character XOR-ed with the key's, as two
// lower-case hexadecimal digits), apart from the library's decoder, so that a fault on either
// side shows in the tests.

#include <cctype>
#include <cstdio>

#include "backend/control/ControlPort.h"
#include "backend/core/BackendContext.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/ServerClock.h"
#include "backend/kwopen/KWOpenPlatform.h"
#include "backend/kwopen/KWOpenRequest.h"
#include "backend/pages/HtmlPage.h"

namespace backend {

namespace {

// Every grant from the web login page is issued to this one user, whatever the query holds; the
// page shows the same user.
constexpr int64_t kLoginUin = 10001;
// Used in seconds when no expires_in is scripted.
constexpr int64_t kDefaultExpiresIn = 7776000;
// Used, percent-encoded, as the redir of the web-view form's browser link. The non-TLS host serves
// this path.
constexpr char kErrorPage[] = "http://kwhome.fieldlark.test/favorite/share_error.html";

// A missing key yields an empty text, so an absent field and an empty one are checked alike.
std::string fieldOf(const std::map<std::string, std::string>& fields, const std::string& key)
{
    const auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
}

// Accepts 2 to 16 hex digits in an even count: "a1b2" passes, while "abc" and "" fail. Because the
// grant checks this first, the key is never empty when encipher divides by its size.
bool isTokenKey(const std::string& key)
{
    if (key.size() < 2 || key.size() > 16 || key.size() % 2 != 0)
        return false;
    for (unsigned char c : key) {
        if (!std::isxdigit(c))
            return false;
    }
    return true;
}

// XORs each token byte with the key's characters cycled, not with hex-decoded key bytes, and
// writes two lower-case hex digits per byte. For example, "k" (0x6b) with key "a1" (first byte
// 0x61) gives "0a", and the output is twice the token's length.
std::string encipher(const std::string& token, const std::string& key)
{
    std::string out;
    for (std::size_t i = 0; i < token.size(); ++i) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(token[i] ^ key[i % key.size()]));
        out += pair;
    }
    return out;
}

// A bare 302 with only a Location header and no body.
HttpReply redirectTo(const std::string& location)
{
    HttpReply reply;
    reply.status = 302;
    reply.contentType = "text/plain; charset=utf-8";
    reply.headers.emplace_back("Location", location);
    return reply;
}

HttpReply errorText(int status, const std::string& text)
{
    auto page = HtmlPage::reply("出错了", "<p>" + HtmlPage::escape(text) + "</p>");
    page.status = status;
    return page;
}

} // namespace

// The TLS host gets the login page and its grant route, then returns; the plain host gets only the
// error pages and "/". The two route sets never share a host.
void KWOpenPlatform::installLoginPages(ServiceHost& host, bool tls)
{
    if (tls) {
        host.get("/oauth2.0/m_authorize", [this](ServiceCall& call) { return answerAuthorizePage(call); });
        host.get("/oauth2.0/m_authorize/grant", [this](ServiceCall& call) { return answerAuthorizeGrant(call); });
        return;
    }
    host.get("/favorite/favorite_error.html",
        [](ServiceCall&) { return HtmlPage::reply("出错提示", "<p>收藏失败，请稍后再试。</p>"); });
    host.get("/favorite/share_error.html",
        [](ServiceCall&) { return HtmlPage::reply("出错提示", "<p>分享失败，请稍后再试。</p>"); });
    // The Orchard static host's page, where the library keeps the user's token in the page storage.
    host.get("/", [](ServiceCall&) { return HtmlPage::reply("KW空间", "<p>KW空间</p>"); });
}

void KWOpenPlatform::installLoginControl(ServiceHost& control)
{
    control.post("/control/kw/login", [this](ServiceCall& call) {
        auto body = nlohmann::json::parse(call.body(), nullptr, false);
        if (body.is_discarded() || !body.is_object())
            return controlError(400, "the body must be a JSON object");
        // At least one recognised key must have the right type. The whole body is stored, extra
        // keys included, but the grant reads only these keys.
        const bool known = (body.contains("deny") && body["deny"].is_boolean())
            || (body.contains("error_code") && body["error_code"].is_number_integer())
            || (body.contains("expires_in") && body["expires_in"].is_number_integer())
            || (body.contains("error") && body["error"] == "service_disabled_use_browser")
            || (body.contains("omit_openid") && body["omit_openid"].is_boolean());
        if (!known)
            return controlError(400,
                "give one of deny (true), error_code (a number), expires_in (a number), error "
                "(\"service_disabled_use_browser\") or omit_openid (true)");
        std::lock_guard lock(mutex_);
        // Replaces any pending script, so only one is ever waiting.
        scriptedLogin_ = body;
        return controlOk({ { "next", body } });
    });
    // The next answer of "m_me", as it stands (used once): the library must survive any text there.
    control.post("/control/kw/me", [this](ServiceCall& call) {
        auto body = nlohmann::json::parse(call.body(), nullptr, false);
        if (body.is_discarded() || !body.is_object() || !body.contains("raw") || !body["raw"].is_string())
            return controlError(400, "raw (a text) is required");
        std::lock_guard lock(mutex_);
        // The text is stored as given, without a check of its shape.
        scriptedMe_ = body["raw"].get<std::string>();
        return controlOk();
    });
}

HttpReply KWOpenPlatform::answerAuthorizePage(ServiceCall& call)
{
    // A query that does not parse answers 400 before any lookup.
    const auto fields = KWOpenRequest::parseQuery(call.rawQuery());
    if (!fields)
        return errorText(400, "请求参数有误");
    const auto appId = fieldOf(*fields, "client_id");
    std::string appName;
    {
        std::lock_guard lock(mutex_);
        const auto app = apps_.find(appId);
        if (app == apps_.end())
            return errorText(400, "应用不存在");
        appName = app->second;
    }
    // Only exactly "1" selects the browser form; any other value, or none, is the web-view form.
    const bool browser = fieldOf(*fields, "browser") == "1";
    std::string scopes;
    // An empty scope runs the loop once and adds nothing. "a,,b" gives the items "a" and "b", with
    // empty pieces skipped.
    for (std::size_t start = 0; start <= fieldOf(*fields, "scope").size();) {
        const auto scope = fieldOf(*fields, "scope");
        const auto comma = scope.find(',', start);
        const auto name = scope.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!name.empty())
            scopes += "<li>" + HtmlPage::escape(name) + "</li>";
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // The browser form cancels to the application's callback fragment carrying access_denied and
    // the percent-encoded serial. The web-view form cancels to "zodoruz<appId>://cancel".
    const std::string cancel = browser ? "zodoruz" + appId + "://" + kKWCallbackHost
            + "/?#error=access_denied&serial=" + FormDecoding::percentEncode(fieldOf(*fields, "serial"))
                                       : "zodoruz" + appId + "://cancel";
    std::string body = "<p>" + HtmlPage::escape(appName) + " 申请使用你的KW帐号登录</p>";
    if (!scopes.empty())
        body += "<ul>" + scopes + "</ul>";
    body += "<p>王建国 (10001)</p>";
    // The grant link carries this page's raw query unchanged, so the grant sees the same
    // client_id, browser, serial, token_key, redirect_uri and scope.
    body += "<p><a href=\"/oauth2.0/m_authorize/grant?" + HtmlPage::escape(call.rawQuery()) + "\">授权并登录</a></p>";
    body += "<p><a href=\"" + HtmlPage::escape(cancel) + "\">取消</a></p>";
    // Only the web-view form offers the switch to the browser.
    if (!browser)
        body += "<p><a href=\"auth://browser?fall_to_wv=1&amp;redir=" + FormDecoding::percentEncode(kErrorPage)
            + "\">用浏览器登录</a></p>";
    return HtmlPage::reply("KW登录", body);
}

HttpReply KWOpenPlatform::answerAuthorizeGrant(ServiceCall& call)
{
    const auto fields = KWOpenRequest::parseQuery(call.rawQuery());
    if (!fields)
        return errorText(400, "请求参数有误");
    const auto appId = fieldOf(*fields, "client_id");
    const bool browser = fieldOf(*fields, "browser") == "1";
    const auto serial = fieldOf(*fields, "serial");
    const auto tokenKey = fieldOf(*fields, "token_key");
    const auto redirect = fieldOf(*fields, "redirect_uri");
    if (browser && (!isTokenKey(tokenKey) || serial.empty()))
        return errorText(400, "token_key 或 serial 有误");
    if (!browser && redirect.rfind("auth://", 0) != 0)
        return errorText(400, "redirect_uri 有误");

    std::lock_guard lock(mutex_);
    if (!apps_.count(appId))
        return errorText(400, "应用不存在");
    // Once the application is known, the script is taken and cleared, so it shapes exactly one
    // grant. An unknown client_id returns earlier and leaves it pending.
    const auto scripted = scriptedLogin_.value_or(nlohmann::json::object());
    scriptedLogin_.reset();
    const std::string callback = "zodoruz" + appId + "://" + kKWCallbackHost + "/?#";
    const std::string serialPart = "&serial=" + FormDecoding::percentEncode(serial);
    // The cases are tried in order: deny, error_code, error, then success. A script with several
    // keys follows the first one that matches.
    if (scripted.value("deny", false))
        return redirectTo(browser ? callback + "error=access_denied" + serialPart : "zodoruz" + appId + "://cancel");
    if (scripted.contains("error_code")) {
        const auto code = std::to_string(scripted["error_code"].get<int64_t>());
        return redirectTo(browser ? callback + "error=invalid_request&error_code=" + code + serialPart
                                  : redirect + "#error=invalid_request&error_code=" + code);
    }
    if (scripted.value("error", std::string()) == "service_disabled_use_browser")
        return redirectTo(browser ? callback + "error=service_disabled_use_browser" + serialPart
                                  : redirect + "#error=service_disabled_use_browser");

    // The scripted value is in seconds, so with 60 the token expires at now plus 60000 ms and the
    // redirect says expires_in=60.
    const int64_t expiresIn
        = scripted.contains("expires_in") ? scripted["expires_in"].get<int64_t>() : kDefaultExpiresIn;
    Token token { appId, kLoginUin, {}, context_->clock->nowMs() + expiresIn * 1000 };
    // The same comma split as on the page, here filling the token's scope instead of the list
    // items.
    for (std::size_t start = 0;;) {
        const auto scope = fieldOf(*fields, "scope");
        const auto comma = scope.find(',', start);
        const auto name = scope.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (!name.empty())
            token.scope.insert(name);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    const auto openId = openIdFor(appId, kLoginUin);
    // The token text is "kwtoken", then the shared object counter, then the open id's first 16
    // characters.
    const std::string text = "kwtoken" + std::to_string(nextObjectId_++) + openId.substr(0, 16);
    tokens_[text] = token;
    const auto expires = std::to_string(expiresIn);
    // Only the browser form enciphers the token, under the login's key; the web-view form puts the
    // plain token into the redirect's fragment.
    if (browser)
        return redirectTo(callback + "access_token=" + encipher(text, tokenKey) + "&openid=" + openId
            + "&expires_in=" + expires + serialPart);
    // Without the open id the library must ask "m_me" whose token it holds.
    const std::string openIdPart = scripted.value("omit_openid", false) ? std::string() : "&openid=" + openId;
    // Here encrytoken is "enc" plus the plain token text, unlike the hex form the SSO route sends.
    return redirectTo(redirect + "#access_token=" + text + openIdPart + "&expires_in=" + expires + "&encrytoken=enc"
        + text + "&pay_token=pay" + text + "&state=test");
}

} // namespace backend
