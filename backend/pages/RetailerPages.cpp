#include "backend/pages/RetailerPages.h"

#include "backend/account/AccountSessions.h"
#include "backend/core/BackendContext.h"
#include "backend/core/FormDecoding.h"
#include "backend/demo/DemoGoods.h"
#include "backend/pages/HtmlPage.h"
#include "backend/pages/RetailerContent.h"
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

// The good an item page's path names ("/m/item/<id>.html"), or null.
const DemoGoods::Good* retailerItemGood(const std::string& path)
{
    if (!path.starts_with(RetailerPages::kItemPathPrefix) || !path.ends_with(".html"))
        return nullptr;
    const size_t prefix = std::char_traits<char>::length(RetailerPages::kItemPathPrefix);
    return DemoGoods::findGood(path.substr(prefix, path.size() - prefix - std::char_traits<char>::length(".html")));
}

// The link to the order site for a good: the key that signed the item page in goes along, so that
// the order site knows whose cooperation point to deliver to.
std::string retailerOrderLink(const char* base, const char* path, const std::string& wareId, const std::string& key)
{
    return std::string(base) + path + "?wareId=" + wareId + "&kpmpkey=" + FormDecoding::percentEncode(key);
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
    const RetailerContent::Reader reader = readerOf(account.value()->id, account.value()->displayName);
    const int64_t nowMs = context_->clock->nowMs();
    std::string body;
    if (target.starts_with(kItemPathPrefix)) {
        const DemoGoods::Good* good = retailerItemGood(target);
        if (!good)
            return retailerNoSuchGood();
        body = RetailerContent::itemBody(*good, reader, context_->publicBase(),
            retailerOrderLink(kOrderPagesBase, kOrderPath, good->wareId, *query.kpmpkey));
    } else if (target == "/credit") {
        body = RetailerContent::creditBody(reader);
    } else if (target == "/wallet") {
        body = RetailerContent::walletBody(reader, nowMs);
    } else if (target == "/recharge" || target == kRechargeActionPath) {
        body = RetailerContent::rechargeBody(reader);
    } else if (target == kOrderListPath) {
        body = RetailerContent::ordersBody(reader, nowMs);
    } else {
        body = "<p class=\"user\">已登录：" + HtmlPage::escape(reader.displayName) + "</p>";
    }
    HttpReply reply = HtmlPage::reply(titleFor(target), body);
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

RetailerContent::Reader RetailerPages::readerOf(int64_t accountId, const std::string& displayName) const
{
    RetailerContent::Reader reader { accountId, displayName, std::nullopt };
    if (auto promoter = context_->promoters->findByAccount(accountId); promoter.hasValue() && promoter.value())
        reader.cooperationName = promoter.value()->cooperationName;
    return reader;
}

HttpReply RetailerPages::orderPage(ServiceCall& call, bool submitted) const
{
    const auto wareId = retailerWareId(call);
    const DemoGoods::Good* good = wareId ? DemoGoods::findGood(*wareId) : nullptr;
    if (!good)
        return retailerNoSuchGood();
    // The order site keeps its own session: a key from the item page names the buyer while it is
    // live (naming uses up nothing: the key's one page load went to the item page); without one
    // the form still opens, delivering to the buyer's own cooperation point.
    std::optional<RetailerContent::Reader> reader;
    const Query query = parseQuery(call.rawQuery());
    if (const auto token
        = query.kpmpkey ? sessions_->verifyJumpKey(*query.kpmpkey, AccountSessions::JumpUse::Redirect) : std::nullopt) {
        if (auto account = context_->accounts->findById(token->accountId); account.hasValue() && account.value())
            reader = readerOf(account.value()->id, account.value()->displayName);
    }
    if (submitted)
        return HtmlPage::reply(titleFor(kSubmitPath),
            RetailerContent::submittedBody(*good, reader, context_->clock->nowMs()));
    return HtmlPage::reply(titleFor(kOrderPath),
        RetailerContent::orderBody(*good, reader, context_->publicBase(),
            query.kpmpkey ? retailerOrderLink("", kSubmitPath, good->wareId, *query.kpmpkey)
                          : std::string(kSubmitPath) + "?wareId=" + good->wareId));
}

void RetailerPages::install(ServiceHost& host) const
{
    // The host stops before the role that owns these pages goes.
    host.get(kJumpPath, [this](ServiceCall& call) { return page(call, true); });
    for (const char* path : { "/credit", "/wallet", "/recharge", kRechargeActionPath, kOrderListPath,
             R"(/goods/[A-Za-z0-9_-]+)", R"(/m/item/[A-Za-z0-9_-]{1,32}\.html)" })
        host.get(path, [this](ServiceCall& call) { return page(call, false); });
    host.get(kAffiliateClickPath, [](ServiceCall& call) { return affiliateClick(call); });
    host.get(kOrderPath, [this](ServiceCall& call) { return orderPage(call, false); });
    host.get(kSubmitPath, [this](ServiceCall& call) { return orderPage(call, true); });
    host.get(kDownloadPath, [](ServiceCall&) {
        return HtmlPage::reply(titleFor(kDownloadPath), "<p>栖槐商城手机客户端，扫码或点击下载安装</p>");
    });
    host.get("/m/findpwd", [](ServiceCall&) { return HtmlPage::reply("找回密码", "<p>请通过绑定手机找回密码</p>"); });
    host.get("/m/bindphone", [](ServiceCall&) { return HtmlPage::reply("验证手机", "<p>请验证您绑定的手机</p>"); });
    host.get("/m/bindsocial", [](ServiceCall&) { return HtmlPage::reply("绑定账号", "<p>请登录要绑定的账户</p>"); });
}

} // namespace backend
