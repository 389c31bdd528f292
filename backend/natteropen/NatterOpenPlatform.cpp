/*
 * Serves the open platform's web login pages and records each step. mobilecheck and smsauthorize
 * both pass through openPage first, which decodes the query and refuses a missing appid, a
 * non-numeric uid or an unregistered application. mobilecheck issues a ticket tied to the appid
 * and uid and puts it in the application's wapoauth link. smsauthorize spends that ticket once,
 * issues a code and puts it in the oauth link. Tickets, the step log and the agreement's back link
 * share one mutex, and record is only called with it held.
 */
#include "backend/natteropen/NatterOpenPlatform.h"

#include "backend/control/ControlPort.h"
#include "backend/core/FormDecoding.h"
#include "backend/core/ServiceHost.h"
#include "backend/pages/HtmlPage.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>

namespace backend {

namespace {

// The most tickets kept at once. The oldest is dropped first, so an unused ticket lapses after
// 1000 newer mobile checks.
constexpr size_t kMaxTickets = 1000;

// The query's values, decoded ("+" stays a plus: the library escapes its values); nothing when a
// value does not decode or is no UTF-8 text.
std::optional<std::map<std::string, std::string>> readQuery(const std::string& raw)
{
    std::map<std::string, std::string> values;
    size_t start = 0;
    // start <= size lets a trailing '&' or an empty query yield one empty pair, which is skipped.
    // Example: "a=1&&b" gives a="1", an empty pair that is skipped, then b="" because it has no
    // '='.
    while (start <= raw.size()) {
        const size_t end = std::min(raw.find('&', start), raw.size());
        const std::string pair = raw.substr(start, end - start);
        start = end + 1;
        if (pair.empty())
            continue;
        const size_t equals = pair.find('=');
        const auto key = FormDecoding::percentDecode(pair.substr(0, equals), FormDecoding::PlusAsSpace::No);
        const auto value = equals == std::string::npos
            ? std::optional<std::string>("")
            : FormDecoding::percentDecode(pair.substr(equals + 1), FormDecoding::PlusAsSpace::No);
        if (!key || !value || !FormDecoding::isValidUtf8(*key) || !FormDecoding::isValidUtf8(*value))
            return std::nullopt;
        // A repeated key keeps its last value.
        values[*key] = *value;
    }
    return values;
}

std::string valueOf(const std::map<std::string, std::string>& query, const char* key)
{
    const auto found = query.find(key);
    return found == query.end() ? std::string() : found->second;
}

bool isRegistered(const std::string& appid)
{
    // An exact, case-sensitive match against the fixed list.
    return std::any_of(std::begin(NatterOpenPlatform::kRegisteredAppIDs),
        std::end(NatterOpenPlatform::kRegisteredAppIDs), [&](const char* registered) { return appid == registered; });
}

// A uid is the login's decimal id.
bool isUid(const std::string& uid)
{
    // At most 20 ASCII digits, enough for any 64-bit unsigned decimal; leading zeros are accepted.
    return !uid.empty() && uid.size() <= 20
        && std::all_of(uid.begin(), uid.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string randomHex(size_t digits)
{
    // One engine per thread, seeded once, so handlers on different threads never share generator
    // state.
    static thread_local std::mt19937_64 engine { std::random_device {}() };
    std::string text;
    // Each round appends 16 hex digits from one 64-bit draw, and the text is then cut to length.
    // 16 digits take one draw; 20 take two, keeping 20 of 32.
    while (text.size() < digits) {
        char chunk[17];
        std::snprintf(chunk, sizeof chunk, "%016llx", static_cast<unsigned long long>(engine()));
        text += chunk;
    }
    return text.substr(0, digits);
}

std::string link(const std::string& address, const std::string& text)
{
    // The address and the text are both HTML-escaped, since query values are echoed into them.
    return "<p><a href=\"" + HtmlPage::escape(address) + "\">" + HtmlPage::escape(text) + "</a></p>";
}

std::string paragraph(const std::string& text) { return "<p>" + HtmlPage::escape(text) + "</p>"; }

HttpReply page(int status, const std::string& title, const std::string& body)
{
    auto reply = HtmlPage::reply(title, body);
    reply.status = status;
    return reply;
}

std::string mobileCheckAddress(const std::string& appid, const std::string& uid)
{
    // appid and uid are percent-encoded again to build the retry link.
    return std::string(NatterOpenPlatform::kPublicBase) + "/connect/mobilecheck?appid="
        + FormDecoding::percentEncode(appid) + "&uid=" + FormDecoding::percentEncode(uid);
}

// Every refusal links back to the mobile check with the same appid and uid, even when they are
// empty.
HttpReply parameterError(const std::string& appid, const std::string& uid, const std::string& why)
{
    return page(400, "参数错误", paragraph(why) + link(mobileCheckAddress(appid, uid), "重新验证"));
}

HttpReply notRegistered(const std::string& appid)
{
    return page(403, "应用未登记", paragraph("应用 " + appid + " 未在纳特开放平台登记"));
}

// A page's query with its application and login id checked, or the page that refuses it.
struct OpenedPage {
    std::map<std::string, std::string> query;
    std::string appid;
    std::string uid;
    std::optional<HttpReply> refusal;
};

// Checks run in order: an unreadable query is refused with empty values, then a missing appid or
// bad uid, then an unregistered appid. The decoded query is kept for the caller either way.
OpenedPage openPage(const ServiceCall& call)
{
    OpenedPage opened;
    auto query = readQuery(call.rawQuery());
    if (!query) {
        opened.refusal = parameterError("", "", "参数无法读取");
        return opened;
    }
    opened.query = std::move(*query);
    opened.appid = valueOf(opened.query, "appid");
    opened.uid = valueOf(opened.query, "uid");
    if (opened.appid.empty() || !isUid(opened.uid))
        opened.refusal = parameterError(opened.appid, opened.uid, "缺少 appid 或 uid");
    else if (!isRegistered(opened.appid))
        opened.refusal = notRegistered(opened.appid);
    return opened;
}

} // namespace

NatterOpenPlatform::NatterOpenPlatform(std::shared_ptr<ServerClock> clock)
    : clock_(std::move(clock))
{
}

void NatterOpenPlatform::record(nlohmann::json step)
{
    step["atMs"] = clock_->nowMs();
    logins_.push_back(std::move(step));
    // Erasing the array's front keeps at most kMaxLogins steps, oldest dropped first.
    if (logins_.size() > kMaxLogins)
        logins_.erase(logins_.begin());
}

void NatterOpenPlatform::install(ServiceHost& host)
{
    host.get("/connect/mobilecheck", [this](ServiceCall& call) {
        auto opened = openPage(call);
        if (opened.refusal)
            return *opened.refusal;
        const auto& appid = opened.appid;
        const auto& uid = opened.uid;
        // The ticket is "ntt" plus 16 hex digits and is made outside the lock.
        const std::string ticket = "ntt" + randomHex(16);
        {
            std::lock_guard lock(mutex_);
            tickets_.push_back({ ticket, appid, uid, false });
            if (tickets_.size() > kMaxTickets)
                tickets_.erase(tickets_.begin());
            // Remembered so the agreement's back link returns to this appid and uid.
            lastMobileCheck_ = mobileCheckAddress(appid, uid);
            // Null scope, state and code give the step object the same keys as an smsauthorize
            // step.
            record({ { "appid", appid }, { "uid", uid }, { "scope", nullptr }, { "state", nullptr },
                { "ticket", ticket }, { "code", nullptr }, { "stage", "mobilecheck" } });
        }
        call.note = "mobile check for " + appid;
        return page(200, "验证手机号",
            paragraph(std::string(kDemoUserName) + " " + kDemoMaskedMobile)
                + link(appid + "://wapoauth?mobile=" + kDemoMobile + "&ticket=" + ticket, "下一步")
                + link(std::string(kPublicBase) + "/connect/agreement#hide", "用户协议"));
    });

    host.get("/connect/agreement", [this](ServiceCall&) {
        std::string back;
        {
            std::lock_guard lock(mutex_);
            // Before any mobile check the back link is the bare mobilecheck address, which
            // openPage refuses for missing parameters.
            back = lastMobileCheck_.empty() ? std::string(kPublicBase) + "/connect/mobilecheck" : lastMobileCheck_;
        }
        return page(200, "用户协议",
            paragraph("使用纳特帐号登录第三方应用，即表示同意纳特开放平台的服务条款。") + link(back, "返回"));
    });

    host.get("/connect/smsauthorize", [this](ServiceCall& call) {
        auto opened = openPage(call);
        if (opened.refusal)
            return *opened.refusal;
        const auto& appid = opened.appid;
        const auto& uid = opened.uid;
        const auto query = &opened.query;
        // redirect_uri must equal the appid followed by "://oauth" exactly, and mobile must be the
        // demo number.
        if (valueOf(*query, "response_type") != "code")
            return parameterError(appid, uid, "response_type 须为 code");
        if (valueOf(*query, "redirect_uri") != appid + "://oauth")
            return parameterError(appid, uid, "redirect_uri 不符");
        if (valueOf(*query, "mobile") != kDemoMobile)
            return parameterError(appid, uid, "手机号不符");
        const auto ticket = valueOf(*query, "ticket");
        const auto scope = valueOf(*query, "scope");
        const auto state = valueOf(*query, "state");
        const std::string code = "ntw" + randomHex(16);
        {
            std::lock_guard lock(mutex_);
            // The ticket must match this appid and uid and be unused. A ticket already dropped by
            // the 1000 limit fails the same way.
            const auto found = std::find_if(tickets_.begin(), tickets_.end(),
                [&](const Ticket& t) { return t.ticket == ticket && t.appid == appid && t.uid == uid && !t.used; });
            if (ticket.empty() || found == tickets_.end())
                return parameterError(appid, uid, "验证已失效");
            // A ticket serves one authorisation.
            found->used = true;
            record({ { "appid", appid }, { "uid", uid }, { "scope", scope }, { "state", state }, { "ticket", ticket },
                { "code", code }, { "stage", "smsauthorize" } });
        }
        call.note = "sms authorisation for " + appid;
        // state is percent-encoded once and shared by both links. The deny link carries the fixed
        // code authdeny instead of the issued one.
        const std::string stateArgument = "&state=" + FormDecoding::percentEncode(state);
        return page(200, "短信验证",
            paragraph(std::string("验证码已发送至 ") + kDemoMaskedMobile)
                + link(appid + "://oauth?code=" + code + stateArgument, "授权并登录")
                + link(appid + "://oauth?code=authdeny" + stateArgument, "拒绝"));
    });
}

void NatterOpenPlatform::installControl(ServiceHost& control)
{
    control.get("/control/natter/logins", [this](ServiceCall&) {
        std::lock_guard lock(mutex_);
        // The whole step array is copied into the reply while the lock is held.
        return controlOk({ { "logins", logins_ } });
    });
}

// Tickets, steps and the back link are cleared together, so a ticket issued before reset no longer
// authorises.
void NatterOpenPlatform::reset()
{
    std::lock_guard lock(mutex_);
    tickets_.clear();
    logins_ = nlohmann::json::array();
    lastMobileCheck_.clear();
}

} // namespace backend
