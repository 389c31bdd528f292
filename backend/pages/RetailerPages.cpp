#include "backend/pages/RetailerPages.h"

#include "backend/account/AccountSessions.h"
#include "backend/core/BackendContext.h"
#include "backend/core/FormDecoding.h"
#include "backend/pages/HtmlPage.h"
#include "base/Hex.h"

#include <cctype>

namespace backend {
namespace {

HttpReply notSignedIn()
{
    return HtmlPage::reply(RetailerPages::kNotSignedInTitle, "<p>您尚未登录，请在禾岭通中重新打开此页面</p>");
}

// The path of an address ("http://host:port/path?query" or "/path?query"), without its query.
std::string pathOf(const std::string& address)
{
    std::string rest = address;
    if (const auto scheme = rest.find("://"); scheme != std::string::npos) {
        const auto slash = rest.find('/', scheme + 3);
        rest = slash == std::string::npos ? "/" : rest.substr(slash);
    }
    if (const auto query = rest.find_first_of("?#"); query != std::string::npos)
        rest.resize(query);
    return rest.empty() ? "/" : rest;
}

// Whether an address is a page of the retailer's own: a path on this host, or an http(s) address
// on loopback (where the simulator serves every site) or under the retailer's domain. A jump key
// is a credential; it goes nowhere else.
bool retailerOwnsAddress(const std::string& address)
{
    if (address.starts_with("/"))
        return !address.starts_with("//") && !address.starts_with("/\\");
    std::string rest;
    if (address.starts_with("http://"))
        rest = address.substr(7);
    else if (address.starts_with("https://"))
        rest = address.substr(8);
    else
        return false;
    const std::string authority = rest.substr(0, rest.find_first_of("/?#\\"));
    // Credentials in the authority ("user@host") would make the host something else again.
    if (authority.find('@') != std::string::npos)
        return false;
    std::string host = authority.substr(0, authority.rfind(':'));
    for (char& c : host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static constexpr std::string_view kDomain = "fieldlark.test";
    return host == "127.0.0.1" || host == "localhost" || host == kDomain
        || (host.size() > kDomain.size() && host.ends_with(std::string(".") + std::string(kDomain)));
}

HttpReply foreignTarget()
{
    HttpReply reply = HtmlPage::reply("无法打开页面", "<p>该页面不属于栖槐商城，无法打开</p>");
    reply.status = 400;
    return reply;
}

// A good's id as the sites use it in paths and queries: 1 to 32 letters, digits, '-' or '_'.
bool retailerIsWareId(const std::string& text)
{
    if (text.empty() || text.size() > 32)
        return false;
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return false;
    return true;
}

// The `wareId` of a query, when it is a good's id.
std::optional<std::string> retailerWareId(ServiceCall& call)
{
    const auto form = FormDecoding::parseForm(call.rawQuery());
    if (!form.form)
        return std::nullopt;
    const auto found = form.form->fields.find("wareId");
    if (found == form.form->fields.end() || !retailerIsWareId(found->second))
        return std::nullopt;
    call.decoded["wareId"] = found->second;
    return found->second;
}

// A redirect's address with the bytes a URL may not hold unescaped (blanks, controls, quotes,
// backslashes and the like, non-ASCII) percent-escaped, as a browser sends them on.
std::string retailerLocationEscape(const std::string& address)
{
    std::string out;
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7f || std::string_view("\"<>\\^`{|}").find(c) != std::string_view::npos) {
            out += '%';
            base::appendHexByte(out, byte, base::HexCase::Upper);
        } else {
            out += c;
        }
    }
    return out;
}

// The retailer's help line and mailbox, offered on item pages and where a good is not found.
constexpr char kRetailerHelpLinks[]
    = "<p><a href=\"tel:4006065500\">客服电话</a> <a href=\"mailto:service@fieldlark.test\">邮件咨询</a></p>";

HttpReply retailerNoSuchGood()
{
    HttpReply reply = HtmlPage::reply("商品不存在", std::string("<p>没有找到这件商品</p>") + kRetailerHelpLinks);
    reply.status = 404;
    return reply;
}

// What a signed-in page shows under its heading: the promoter, and on an item page the ways on.
std::string retailerSignedInBody(const std::string& path, const std::string& displayName)
{
    std::string body = "<p class=\"user\">已登录：" + HtmlPage::escape(displayName) + "</p>";
    if (path.starts_with(RetailerPages::kItemPathPrefix)) {
        std::string id = path.substr(std::char_traits<char>::length(RetailerPages::kItemPathPrefix));
        id.resize(id.size() - std::char_traits<char>::length(".html"));
        body += "<p>正品行货 乡村配送到站</p>"
                "<p><a href=\""
            + std::string(RetailerPages::kOrderPagesBase) + RetailerPages::kOrderPath + "?wareId=" + id
            + "\">立即购买</a></p>" + kRetailerHelpLinks;
    }
    return body;
}

} // namespace

std::string RetailerPages::itemPageAddress(const std::string& wareId)
{
    return std::string(kItemPagesBase) + kItemPathPrefix + wareId + ".html";
}

RetailerPages::Query RetailerPages::parseQuery(const std::string& rawQuery)
{
    Query query;
    const auto toAt = rawQuery.starts_with("to=") ? 0 : rawQuery.find("&to=");
    const std::string head = toAt == std::string::npos ? rawQuery : rawQuery.substr(0, toAt);
    if (toAt != std::string::npos) {
        std::string to = rawQuery.substr(toAt + (toAt == 0 ? 3 : 4));
        if (!to.starts_with("http:") && !to.starts_with("https:") && !to.starts_with("/")) {
            if (auto decoded = FormDecoding::percentDecode(to, FormDecoding::PlusAsSpace::No))
                to = *decoded;
        }
        query.to = to;
    }
    size_t start = 0;
    while (start <= head.size()) {
        const auto end = std::min(head.find('&', start), head.size());
        const std::string field = head.substr(start, end - start);
        if (field.starts_with("kpmpkey="))
            query.kpmpkey = FormDecoding::percentDecode(field.substr(8), FormDecoding::PlusAsSpace::No);
        start = end + 1;
    }
    return query;
}

std::string RetailerPages::titleFor(const std::string& address)
{
    const std::string path = pathOf(address);
    if (path == "/credit")
        return "农村金融";
    if (path == "/wallet")
        return "我的钱包";
    if (path == "/recharge" || path == kRechargeActionPath)
        return "话费充值";
    if (path == kOrderListPath)
        return "我的订单";
    if (path == kDownloadPath)
        return "下载栖槐商城";
    if (path.starts_with("/goods/") || path.starts_with(kItemPathPrefix))
        return "商品详情";
    if (path == kOrderPath)
        return "确认订单";
    if (path == kSubmitPath)
        return "订单已提交";
    return "栖槐商城";
}

HttpReply RetailerPages::page(ServiceCall& call, bool isJump) const
{
    const Query query = parseQuery(call.rawQuery());
    call.decoded = { { "hasKey", query.kpmpkey.has_value() }, { "to", query.to.value_or("") } };
    if (!query.kpmpkey || (isJump && !query.to))
        return notSignedIn();
    if (isJump && !retailerOwnsAddress(*query.to)) {
        call.note = "jump to a foreign host refused";
        return foreignTarget();
    }
    const auto token = sessions_->verifyJumpKey(*query.kpmpkey,
        isJump ? AccountSessions::JumpUse::Redirect : AccountSessions::JumpUse::PageLoad);
    if (!token) {
        call.note = "jump key refused";
        return notSignedIn();
    }
    // The key opens only the page it was issued for.
    const bool forThisPage = query.to ? *query.to == token->target : pathOf(token->target) == call.path();
    if (!forThisPage) {
        call.note = "jump key of another page";
        return notSignedIn();
    }
    auto account = context_->accounts->findById(token->accountId);
    if (!account.hasValue() || !account.value()) {
        call.note = "account gone";
        return notSignedIn();
    }
    call.note = "signed in " + account.value()->account;
    if (isJump) {
        // The page opens on its own host, with the key, so its links are relative to it.
        std::string location = *query.to;
        const std::size_t fragment = location.find('#');
        const std::string tail = fragment == std::string::npos ? std::string() : location.substr(fragment);
        location.resize(std::min(fragment, location.size()));
        location
            += (location.find('?') == std::string::npos ? "?" : "&") + std::string("kpmpkey=") + *query.kpmpkey + tail;
        location = retailerLocationEscape(location);
        HttpReply redirect = HtmlPage::reply(titleFor(*query.to), "<p>正在打开页面</p>");
        redirect.status = 302;
        redirect.headers.emplace_back("Location", location);
        return redirect;
    }
    const std::string target = call.path();
    HttpReply reply = HtmlPage::reply(titleFor(target), retailerSignedInBody(target, account.value()->displayName));
    // The credit site keeps its own session; the application drops it before each general page.
    if (target == "/credit")
        reply.headers.emplace_back("Set-Cookie",
            std::string(kCreditCookieName) + "=" + account.value()->account + "; Path=/");
    return reply;
}

HttpReply RetailerPages::affiliateClick(ServiceCall& call)
{
    const auto wareId = retailerWareId(call);
    if (!wareId)
        return retailerNoSuchGood();
    // The click is counted where it lands: the item page, without a key of its own.
    HttpReply redirect = HtmlPage::reply(titleFor(kItemPathPrefix), "<p>正在打开商品</p>");
    redirect.status = 302;
    redirect.headers.emplace_back("Location", itemPageAddress(*wareId));
    return redirect;
}

HttpReply RetailerPages::orderPage(ServiceCall& call, bool submitted)
{
    const auto wareId = retailerWareId(call);
    if (!wareId)
        return retailerNoSuchGood();
    if (submitted)
        return HtmlPage::reply(titleFor(kSubmitPath), "<p>订单已提交，商品 " + *wareId + " 将配送到服务站</p>");
    return HtmlPage::reply(titleFor(kOrderPath),
        "<p>商品 " + *wareId + "，数量 1，配送到服务站</p><p><a href=\"" + std::string(kSubmitPath)
            + "?wareId=" + *wareId + "\">提交订单</a></p>");
}

void RetailerPages::install(ServiceHost& host) const
{
    // The host stops before the role that owns these pages goes.
    host.get(kJumpPath, [this](ServiceCall& call) { return page(call, true); });
    for (const char* path : { "/credit", "/wallet", "/recharge", kRechargeActionPath, kOrderListPath,
             R"(/goods/[A-Za-z0-9_-]+)", R"(/m/item/[A-Za-z0-9_-]{1,32}\.html)" })
        host.get(path, [this](ServiceCall& call) { return page(call, false); });
    host.get(kAffiliateClickPath, [](ServiceCall& call) { return affiliateClick(call); });
    host.get(kOrderPath, [](ServiceCall& call) { return orderPage(call, false); });
    host.get(kSubmitPath, [](ServiceCall& call) { return orderPage(call, true); });
    host.get(kDownloadPath, [](ServiceCall&) {
        return HtmlPage::reply(titleFor(kDownloadPath), "<p>栖槐商城手机客户端，扫码或点击下载安装</p>");
    });
    host.get("/m/findpwd", [](ServiceCall&) { return HtmlPage::reply("找回密码", "<p>请通过绑定手机找回密码</p>"); });
    host.get("/m/bindphone", [](ServiceCall&) { return HtmlPage::reply("验证手机", "<p>请验证您绑定的手机</p>"); });
    host.get("/m/bindsocial", [](ServiceCall&) { return HtmlPage::reply("绑定账号", "<p>请登录要绑定的账户</p>"); });
}

} // namespace backend
