/*
 * Runs a loopback copy of the KW open platform on two ServiceHosts, one plain and one TLS, whose
 * routes all call back into this object. The constructor seeds the in-memory state, sets a ret/msg
 * refusal reply on both hosts and installs the routes; start and stop then drive the hosts. Each
 * handler parses its request through KWOpenRequest, may answer with what the control port
 * scripted, and otherwise answers from apps_, users_, tokens_ and sessions_ under mutex_. Reports
 * are kept in order with a rising sequence number so that callers can poll for the ones newer than
 * what they have seen.
 */
#include "backend/kwopen/KWOpenPlatform.h"

#include <utility>

#include <httplib.h>

#include "backend/control/ControlPort.h"
#include "backend/core/BackendContext.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/ServerClock.h"
#include "backend/kwopen/KWOpenRequest.h"

namespace backend {

namespace {

// These are the two application ids seed puts into apps_; policy, check and open API calls that
// name any other id are refused.
constexpr char kKWFieldlarkAppId[] = "1104862731";
constexpr char kKWDemoAppId[] = "1104000001";

// The status defaults to 200, so platform errors carried only in "ret" still go out as HTTP 200
// unless the caller passes a status.
HttpReply kwJson(const nlohmann::json& body, int status = 200)
{
    HttpReply reply;
    reply.status = status;
    reply.body = Envelope::dump(body);
    return reply;
}

HttpReply kwRefusal(int status, long ret, const std::string& msg)
{
    return kwJson({ { "ret", ret }, { "msg", msg } }, status);
}

// Every value becomes a JSON string; numbers in the form are not converted.
nlohmann::json kwFieldsJson(const std::map<std::string, std::string>& fields)
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : fields)
        object[key] = value;
    return object;
}

// A missing key and an empty value both come back as "", so callers treat them alike.
std::string kwField(const std::map<std::string, std::string>& fields, const std::string& key)
{
    auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
}

} // namespace

// Both hosts share the log and fault table; their transport limit is twice kMaxMultipartBytes, so
// an oversize upload reaches the handler and gets the platform's own refusal.
KWOpenPlatform::KWOpenPlatform(std::shared_ptr<BackendContext> context, std::shared_ptr<RequestLog> log,
    std::shared_ptr<FaultTable> faults, ServiceHost::TlsFiles tls)
    : context_(std::move(context))
    , httpHost_(std::make_unique<ServiceHost>("kwOpen", log, faults, kTransportBodyLimit))
    , httpsHost_(std::make_unique<ServiceHost>("kwOpenTls", log, faults, kTransportBodyLimit, tls))
{
    // Seeding runs before start, so the first request on either host already finds the two
    // applications and four users.
    seed();
    httpHost_->acceptMultipart();
    httpsHost_->acceptMultipart();
    // The library reads "ret" and "msg" from every answer, the HTTP layer's refusals included. A
    // request head past the layer's limit is a query too long to take, like one the routes refuse.
    for (auto* host : { httpHost_.get(), httpsHost_.get() })
        host->setRefusalReply([](int status) {
            // Payload too large (413), URI too long (414) and header fields too large (431) all go
            // out as 413 with ret -1; any other transport refusal keeps its status.
            if (status == 413 || status == 414 || status == 431)
                return kwRefusal(413, -1, "the request is too large");
            return kwRefusal(status, -1, "the request is malformed");
        });
    install(*httpHost_, false);
    install(*httpsHost_, true);
}

KWOpenPlatform::~KWOpenPlatform() { stop(); }

// The HTTP host starts first; if it fails, its error is returned and the HTTPS host is never
// started. Success of both returns nullopt.
std::optional<BackendError> KWOpenPlatform::start(Ports ports)
{
    if (auto error = httpHost_->start(ports.http))
        return error;
    return httpsHost_->start(ports.https);
}

void KWOpenPlatform::stop()
{
    httpHost_->stop();
    httpsHost_->stop();
}

KWOpenPlatform::Ports KWOpenPlatform::ports() const { return { httpHost_->port(), httpsHost_->port() }; }

// FNV-1a over "<appId>:<uin>:kw-open", then 32 uppercase hex digits: the hash itself, then the
// hash times a second constant with wrap-around. No state is read, so the same pair always yields
// the same id.
std::string KWOpenPlatform::openIdFor(const std::string& appId, int64_t uin)
{
    // Stable per application and user, and different across applications, as the platform's are.
    uint64_t hash = 1469598103934665603ull;
    for (char c : appId + ":" + std::to_string(uin) + ":kw-open") {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    // 32 hex digits plus the terminating NUL fit in 40 bytes.
    char text[40];
    std::snprintf(text, sizeof text, "%016llX%016llX", static_cast<unsigned long long>(hash),
        static_cast<unsigned long long>(hash * 0x9E3779B97F4A7C15ull));
    return text;
}

// Restores every store to its starting contents under the lock, including the one-shot scripted
// login and m_me answers; the dialogs are left to resetDialogs.
void KWOpenPlatform::seed()
{
    std::lock_guard lock(mutex_);
    apps_ = { { kKWFieldlarkAppId, "禾岭通" }, { kKWDemoAppId, "KW接口" } };
    users_.clear();
    // Fields in User order: nickname, vip, vipLevel, friends, online, face, posts. For example,
    // 10001 is a VIP of level 3, online, with friends 10002 and 10003.
    users_[10001] = User { "王建国", true, 3, { 10002, 10003 }, true, "", nlohmann::json::array() };
    users_[10002] = User { "李春花", false, 0, { 10001, 10004 }, true, "", nlohmann::json::array() };
    users_[10003] = User { "赵明", true, 1, { 10001 }, false, "", nlohmann::json::array() };
    users_[10004] = User { "孙丽", false, 0, { 10002 }, false, "", nlohmann::json::array() };
    tokens_.clear();
    sessions_.clear();
    scripted_ = Scripted {};
    reports_.clear();
    nextReportSeq_ = 1;
    nextObjectId_ = 1;
    shares_.clear();
    nextShareId_ = 1;
    shareImages_.clear();
    scriptedLogin_.reset();
    scriptedMe_.reset();
    webShareImages_.clear();
    faces_.clear();
}

void KWOpenPlatform::reset()
{
    seed();
    resetDialogs();
}

// Sequence numbers keep rising across trims: once 5001 reports are stored, the oldest is erased,
// so seq 1 is gone while 5001 stays.
void KWOpenPlatform::storeReport(const std::string& kind, nlohmann::json fields)
{
    std::lock_guard lock(mutex_);
    reports_.push_back(Report { nextReportSeq_++, kind, context_->clock->nowMs(), std::move(fields) });
    if (reports_.size() > kMaxStoredReports)
        reports_.erase(reports_.begin());
}

// Only reports with seq strictly above `since` come back; an empty kind matches every kind.
// Passing 0 returns all that are kept, and passing the last seq seen returns only newer ones.
nlohmann::json KWOpenPlatform::reportsSince(const std::string& kind, int64_t since) const
{
    std::lock_guard lock(mutex_);
    auto list = nlohmann::json::array();
    for (const auto& report : reports_) {
        if (report.seq <= since || (!kind.empty() && report.kind != kind))
            continue;
        list.push_back(
            { { "seq", report.seq }, { "kind", report.kind }, { "atMs", report.atMs }, { "fields", report.fields } });
    }
    return list;
}

// `status` is written only when a raw body applies, which happens when rawFor is empty or equals
// `which`.
std::optional<std::string> KWOpenPlatform::scriptedRaw(const std::string& which, int& status) const
{
    std::lock_guard lock(mutex_);
    if (!scripted_.raw || (!scripted_.rawFor.empty() && scripted_.rawFor != which))
        return std::nullopt;
    status = scripted_.status;
    return scripted_.raw;
}

// The plain host gets the connect CGIs, the report hosts and the session-key open API; both hosts
// get m_me and the login pages. The TLS catch-all is installed last, after its specific paths, in
// the same way the share pages go before "/api/".
void KWOpenPlatform::install(ServiceHost& host, bool tls)
{
    if (!tls) {
        host.any("/kwconnectopen/openapi/policy_conf", [this](ServiceCall& call) { return answerPolicy(call); });
        host.any("/cgi-bin/qconn_share/check_app_limit.cgi", [this](ServiceCall& call) { return answerCheck(call); });
        host.any("/report/report", [this](ServiceCall& call) { return answerReport(call, ReportKind::Usage); });
        host.any("/cgi-bin/appstage/mstats_report",
            [this](ServiceCall& call) { return answerReport(call, ReportKind::Statistics); });
        host.any("/code.cgi", [this](ServiceCall& call) { return answerReport(call, ReportKind::Speed); });
        // Before the open API's "/api/…" paths: the browser share's pages are under it.
        installSharePages(host);
        host.any(R"(/api/(.+))", [this](ServiceCall& call) {
            // For example, "/api/user/get_user_info" becomes "user/get_user_info", checked in the
            // session-key form.
            return answerOpenApi(call, call.path().substr(std::string("/api/").size()), true);
        });
        installAppSide(host);
        installSsoSide(host);
        installDialogs(host);
        installUserFace(host);
    }
    host.any("/oauth2.0/m_me", [this](ServiceCall& call) { return answerMe(call); });
    installLoginPages(host, tls);
    if (tls) {
        // The whole path minus its leading slash, checked in the token form.
        host.any(R"(/(.+))", [this](ServiceCall& call) { return answerOpenApi(call, call.path().substr(1), false); });
    }
}

HttpReply KWOpenPlatform::answerPolicy(ServiceCall& call)
{
    auto request = KWOpenRequest::read(call, kMaxMultipartBytes, kMaxQueryBytes);
    if (!request.refusal.empty())
        return kwRefusal(request.status, -1, request.refusal);
    int status = 200;
    // A scripted raw body is answered before the client_id check, so it is served even for an
    // unknown application.
    if (auto raw = scriptedRaw("policy", status)) {
        HttpReply reply;
        reply.status = status;
        reply.body = *raw;
        return reply;
    }
    const auto clientId = kwField(request.fields, "client_id");
    // Taken only after scriptedRaw, which locks mutex_ itself; std::mutex is not recursive, so
    // holding it earlier would deadlock.
    std::lock_guard lock(mutex_);
    if (!apps_.count(clientId))
        return kwRefusal(400, -1, "unknown client_id");
    nlohmann::json answer = { { "ret", 0 }, { "Common_ta_enable", 1 }, { "Common_frequency", 24 }, { "Common_SSO", 1 },
        { "Common_SSO_OrchardVersion", "3.5.0" }, { "Common_SSO_OrchardSchema", "mkw" } };
    // A scripted policy replaces the whole default answer, "ret" included.
    if (scripted_.policy)
        answer = *scripted_.policy;
    return kwJson(answer);
}

HttpReply KWOpenPlatform::answerCheck(ServiceCall& call)
{
    auto request = KWOpenRequest::read(call, kMaxMultipartBytes, kMaxQueryBytes);
    if (!request.refusal.empty())
        return kwRefusal(request.status, -1, request.refusal);
    int status = 200;
    if (auto raw = scriptedRaw("check", status)) {
        HttpReply reply;
        reply.status = status;
        reply.body = *raw;
        reply.contentType = "text/plain;charset=UTF-8";
        return reply;
    }
    const auto appId = kwField(request.fields, "appid");
    std::lock_guard lock(mutex_);
    if (!apps_.count(appId))
        return kwRefusal(400, -1, "unknown appid");
    nlohmann::json answer = { { "ret", 0 }, { "subcode", 1 } };
    // A scripted subcode replaces only "subcode"; "ret" stays 0.
    if (scripted_.subcode)
        answer["subcode"] = *scripted_.subcode;
    return kwJson(answer);
}

HttpReply KWOpenPlatform::answerReport(ServiceCall& call, ReportKind kind)
{
    auto request = KWOpenRequest::read(call, kMaxMultipartBytes, kMaxQueryBytes);
    if (!request.refusal.empty())
        return kwRefusal(request.status, -1, request.refusal);
    nlohmann::json fields = kwFieldsJson(request.fields);
    std::string name = "usage";
    if (kind == ReportKind::Statistics) {
        const auto act = kwField(request.fields, "act_type");
        // act_type "5" maps to login and "18" to statistic; anything else, including a missing
        // act_type, maps to share.
        name = act == "5" ? "login" : act == "18" ? "statistic" : "share";
    } else if (kind == ReportKind::Speed) {
        // The report itself travels escaped in "data", as a query of its own.
        auto data = KWOpenRequest::parseQuery(kwField(request.fields, "data"));
        if (!data)
            return kwRefusal(400, -1, "data is not a query");
        // The stored "data" becomes an object of the inner query's fields instead of the escaped
        // string.
        fields["data"] = kwFieldsJson(*data);
        name = "speed";
    }
    call.decoded = fields;
    storeReport(name, std::move(fields));
    return kwJson({ { "ret", 0 } });
}

HttpReply KWOpenPlatform::answerMe(ServiceCall& call)
{
    auto request = KWOpenRequest::read(call, kMaxMultipartBytes, kMaxQueryBytes);
    if (!request.refusal.empty())
        return kwRefusal(request.status, -1, request.refusal);
    nlohmann::json answer;
    {
        std::lock_guard lock(mutex_);
        // The scripted body is consumed by this one call and is sent as is, without the callback
        // wrapper.
        if (auto scripted = std::exchange(scriptedMe_, std::nullopt)) {
            HttpReply reply;
            reply.body = std::move(*scripted);
            reply.contentType = "application/javascript;charset=UTF-8";
            return reply;
        }
        auto token = tokens_.find(kwField(request.fields, "access_token"));
        // Token failures come back as HTTP 200 with an "error" code in the body. A token whose
        // expiresAtMs equals the current time already counts as expired.
        if (token == tokens_.end())
            answer = { { "error", 100015 }, { "error_description", "access token is unknown" } };
        else if (token->second.expiresAtMs <= context_->clock->nowMs())
            answer = { { "error", 100014 }, { "error_description", "access token has expired" } };
        else
            answer = { { "client_id", token->second.appId },
                { "openid", openIdFor(token->second.appId, token->second.uin) } };
    }
    HttpReply reply;
    reply.body = "callback( " + Envelope::dump(answer) + " );\n";
    reply.contentType = "application/javascript;charset=UTF-8";
    return reply;
}

// The checks run in a fixed order: parse, known API path, application key, then either the session
// pair or the token, openid and scope. Only the token's application mismatch and an unknown
// application use HTTP 400; every other refusal is a 200 carrying "ret".
HttpReply KWOpenPlatform::answerOpenApi(ServiceCall& call, const std::string& path, bool sessionForm)
{
    auto request = KWOpenRequest::read(call, kMaxMultipartBytes, kMaxQueryBytes);
    if (!request.refusal.empty())
        return kwRefusal(request.status, -1, request.refusal);
    if (!KWOpenRequest::isOpenApiPath(path))
        return kwJson({ { "ret", 100031 }, { "msg", "unknown api " + path } }, 404);
    const auto& fields = request.fields;
    const auto appId = kwField(fields, "oauth_consumer_key");
    int64_t uin = 0;
    // The lock is held to the end, so performOpenApi runs with mutex_ locked.
    std::lock_guard lock(mutex_);
    if (appId.empty())
        return kwJson({ { "ret", 100001 }, { "msg", "oauth_consumer_key is missing" } });
    if (!apps_.count(appId))
        return kwRefusal(400, 100008, "unknown application");
    // For "user/get_user_info" this gives "get_user_info". A path without a slash gives npos, and
    // npos + 1 wraps to 0, so the whole path is used.
    const std::string permission = path.substr(path.rfind('/') + 1);
    if (sessionForm) {
        const auto skey = kwField(fields, "skey");
        const auto uinText = kwField(fields, "uin");
        if (skey.empty() || uinText.empty())
            return kwJson({ { "ret", 100001 }, { "msg", "skey and uin are required" } });
        auto session = sessions_.find(skey);
        auto parsed = FormDecoding::parseInteger(uinText);
        // The uin must parse as an integer and equal the uin the session key was issued for.
        if (session == sessions_.end() || !parsed || *parsed != session->second)
            return kwJson({ { "ret", 100015 }, { "msg", "the session key is unknown" } });
        // The cookie carries the same pair; one that names another user refuses the call.
        const auto cookie = call.header("Cookie");
        // A request with no Cookie header skips this check.
        if (!cookie.empty() && cookie.find("uin=" + uinText + ";") == std::string::npos)
            return kwJson({ { "ret", 100015 }, { "msg", "the cookie names another user" } });
        uin = session->second;
    } else {
        const auto tokenText = kwField(fields, "access_token");
        const auto openId = kwField(fields, "openid");
        if (tokenText.empty() || openId.empty())
            return kwJson({ { "ret", 100001 }, { "msg", "access_token and openid are required" } });
        auto token = tokens_.find(tokenText);
        if (token == tokens_.end())
            return kwJson({ { "ret", 100015 }, { "msg", "access token is unknown" } });
        if (token->second.appId != appId)
            return kwRefusal(400, 100015, "the access token belongs to another application");
        if (token->second.expiresAtMs <= context_->clock->nowMs())
            return kwJson({ { "ret", 100014 }, { "msg", "access token has expired" } });
        if (openId != openIdFor(appId, token->second.uin))
            return kwJson({ { "ret", 100016 }, { "msg", "openid does not match the token" } });
        // The token's scope must hold the API's last path segment, such as "get_user_info".
        if (!token->second.scope.count(permission))
            return kwJson({ { "ret", 100030 }, { "msg", "the user has not granted " + permission } });
        uin = token->second.uin;
    }
    call.decoded = { { "path", path }, { "uin", uin } };
    return kwJson(performOpenApi(path, appId, uin, fields, request.files));
}

} // namespace backend
