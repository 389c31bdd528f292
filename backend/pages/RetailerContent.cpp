/*
 * Produces the body markup of the retailer's pages from the demo catalogue and a Reader. The item
 * and order pages link onwards through the addresses they are given. The finance and order-list
 * pages derive every figure from contentAccountFigure, so one account always sees the same numbers
 * while dates move with nowMs. Catalogue and account texts go through HtmlPage::escape; fixed
 * texts and figures are put in as they are.
 */
#include "backend/pages/RetailerContent.h"

#include "backend/core/ChinaTime.h"
#include "backend/pages/HtmlPage.h"

#include <array>

namespace backend::RetailerContent {
namespace {

using HtmlPage::escape;

std::string contentPicture(const std::string& pictureBase, const std::string& path, const std::string& alt)
{
    // The base and path are joined before escaping, so the whole src value is escaped as one.
    return "<img src=\"" + escape(pictureBase + path) + "\" alt=\"" + escape(alt) + "\">";
}

std::string contentPriceLine(const DemoGoods::Good& good)
{
    std::string line = "<p class=\"price\">栖槐价 ￥" + DemoGoods::yuanText(good.priceFen);
    // The market price is shown only when it is above the selling price, and the discount text
    // only when DemoGoods gives one.
    if (good.marketFen > good.priceFen)
        line += "　市场价 ￥" + DemoGoods::yuanText(good.marketFen);
    if (const std::string discount = DemoGoods::discountText(good); !discount.empty())
        line += "　" + discount;
    return line + "</p>";
}

// A number that stays the same for an account, from `low` to `high`.
int64_t contentAccountFigure(int64_t accountId, int64_t salt, int64_t low, int64_t high)
{
    // The account and salt are mixed and scrambled into 64 bits, then reduced into low..high
    // inclusive, so high must not be below low. Each figure uses its own salt (1, 2, 3, 10+i,
    // 20+i, 30+i), so the figures vary separately for one account.
    uint64_t x = static_cast<uint64_t>(accountId) * 0x9E3779B97F4A7C15ull
        + static_cast<uint64_t>(salt) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    return low + static_cast<int64_t>(x % static_cast<uint64_t>(high - low + 1));
}

// The goods of the promoter's demo orders, newest first.
constexpr std::array<const char*, 5> kContentOrderedGoods = { "1100201", "1100301", "1100207", "2200027", "1100303" };
constexpr std::array<const char*, 5> kContentOrderStates = { "配送中", "待自提", "已完成", "已完成", "已完成" };

struct ContentDemoOrder {
    std::string number;
    const DemoGoods::Good* good;
    int64_t quantity;
    int64_t atMs;
    const char* state;
};

std::vector<ContentDemoOrder> contentOrdersOf(int64_t accountId, int64_t nowMs)
{
    std::vector<ContentDemoOrder> orders;
    // An order whose good is missing from the catalogue is skipped, but the other orders keep
    // their index, so numbers, states and dates stay tied to each good's position in the list.
    for (size_t i = 0; i < kContentOrderedGoods.size(); ++i) {
        const DemoGoods::Good* good = DemoGoods::findGood(kContentOrderedGoods[i]);
        if (!good)
            continue;
        // Orders lie further back as i grows: i = 0 is 0 or 1 days back and i = 4 is 48 or 49,
        // each also (i + 2) hours earlier. This keeps the list newest first.
        const int64_t daysBack = static_cast<int64_t>(i * i) * 3 + contentAccountFigure(accountId, 10 + i, 0, 1);
        // Account 7's third order (i = 2) is numbered 8800000000 + 7000 + 2 = 8800007002; its
        // quantity is 1 to 3.
        orders.push_back({ std::to_string(8800000000 + accountId * 1000 + static_cast<int64_t>(i)), good,
            contentAccountFigure(accountId, 20 + i, 1, 3),
            nowMs - daysBack * ChinaTime::kDayMs - (int64_t(i) + 2) * 3600000, kContentOrderStates[i] });
    }
    return orders;
}

int64_t contentCreditLineFen(int64_t accountId) { return contentAccountFigure(accountId, 1, 5, 10) * 1000000; }
// The line is 5 to 10 times 1,000,000 fen, always above the most that can be used (2,400,000), so
// the available amount in creditBody stays positive.
int64_t contentCreditUsedFen(int64_t accountId) { return contentAccountFigure(accountId, 2, 80000, 2400000); }

} // namespace

// The way on comes before the picture, which takes the page's width, so that it shows without
// scrolling, as the shops' pages keep their buy button in view.
std::string itemBody(const DemoGoods::Good& good, const Reader& reader, const std::string& pictureBase,
    const std::string& orderLink)
{
    return "<p class=\"user\">已登录：" + escape(reader.displayName) + "</p><h2>" + escape(good.name) + "</h2>"
        + contentPriceLine(good) + "<p><a href=\"" + escape(orderLink) + "\">立即购买</a></p>"
        + contentPicture(pictureBase, DemoGoods::goodPicture(good), good.name) + "<p>" + escape(good.description)
        + "</p>" + "<ul><li>品类：" + escape(good.kindName)
        + "</li><li>正品行货 乡村配送到站</li><li>合作点代收，到站自提</li></ul>"
        + "<p><a href=\"tel:4006065500\">客服电话</a> <a href=\"mailto:service@fieldlark.test\">邮件咨询</a></p>";
}

std::string orderBody(const DemoGoods::Good& good, const std::optional<Reader>& reader, const std::string& pictureBase,
    const std::string& submitLink)
{
    // With no reader, or a reader without a cooperation point, the generic delivery text is used.
    const std::string address = reader && reader->cooperationName ? *reader->cooperationName : "您的栖槐合作点";
    return "<h2>" + escape(good.name) + "</h2>" + "<ul><li>单价：￥" + DemoGoods::yuanText(good.priceFen)
        + "</li><li>数量：1</li><li>配送地址：" + escape(address) + "</li><li>配送方式：乡村配送到站</li></ul>"
        + "<p class=\"total\">合计：￥" + DemoGoods::yuanText(good.priceFen) + "</p>" + "<p><a href=\""
        + escape(submitLink) + "\">提交订单</a></p>"
        + contentPicture(pictureBase, DemoGoods::goodPicture(good), good.name);
}

std::string submittedBody(const DemoGoods::Good& good, const std::optional<Reader>& reader, int64_t nowMs)
{
    const std::string address = reader && reader->cooperationName ? *reader->cooperationName : "您的栖槐合作点";
    // The number comes from the submission second: nowMs 1712345678901 gives 1712345678 %
    // 100000000 = 12345678 and order 9912345678. Two submissions within one second share a number.
    const int64_t number = 9900000000 + (nowMs / 1000) % 100000000;
    return "<p>订单已提交，我们会尽快为您配送。</p><ul><li>订单号：" + std::to_string(number) + "</li><li>商品："
        + escape(good.name) + "</li><li>应付金额：￥" + DemoGoods::yuanText(good.priceFen) + "</li><li>配送到："
        + escape(address) + "</li></ul>";
}

std::string creditBody(const Reader& reader)
{
    const int64_t line = contentCreditLineFen(reader.accountId);
    const int64_t used = contentCreditUsedFen(reader.accountId);
    return "<p class=\"user\">已登录：" + escape(reader.displayName) + "</p><h2>乡村粟信</h2>"
        + "<p>为乡村合作点提供进货赊销额度，按月还款。</p><ul><li>授信额度：￥" + DemoGoods::yuanText(line)
        + "</li><li>已用额度：￥" + DemoGoods::yuanText(used) + "</li><li>可用额度：￥"
        + DemoGoods::yuanText(line - used) + "</li></ul><p>本期账单日每月10日，还款日每月25日。</p>";
}

std::string walletBody(const Reader& reader, int64_t nowMs)
{
    // The balance is a figure of its own and is not the sum of the listed transactions.
    int64_t balance = contentAccountFigure(reader.accountId, 3, 20000, 900000);
    std::string rows;
    const char* kinds[] = { "佣金入账", "话费充值", "佣金入账", "提现", "订单退款" };
    const int64_t signs[] = { 1, -1, 1, -1, 1 };
    // kinds and signs are read at the same index, so both arrays must keep the same length. Rows
    // fall 1, 3, 5, 7 and 9 days back, and each amount is positive with its sign printed apart.
    for (size_t i = 0; i < std::size(kinds); ++i) {
        const int64_t amount = contentAccountFigure(reader.accountId, 30 + i, 1000, 60000);
        rows += "<li>" + ChinaTime::minuteText(nowMs - static_cast<int64_t>(i * 2 + 1) * ChinaTime::kDayMs) + " "
            + kinds[i] + " " + (signs[i] > 0 ? "+" : "-") + DemoGoods::yuanText(amount) + "</li>";
    }
    return "<p class=\"user\">已登录：" + escape(reader.displayName) + "</p><h2>润囊</h2><p>余额：￥"
        + DemoGoods::yuanText(balance) + "</p><h3>最近交易</h3><ul>" + rows + "</ul>";
}

std::string rechargeBody(const Reader& reader)
{
    return "<p class=\"user\">已登录：" + escape(reader.displayName) + "</p><h2>手机话费充值</h2>"
        + "<form><p>手机号码：<input type=\"tel\" name=\"phone\" placeholder=\"请输入手机号码\"></p></form>"
        + "<ul><li>充值 30元 售价 ￥29.90</li><li>充值 50元 售价 ￥49.80</li><li>充值 100元 售价 ￥99.50</li>"
          "<li>充值 200元 售价 ￥199.00</li></ul><p>充值成功后，话费一般在10分钟内到账。</p>";
}

std::string ordersBody(const Reader& reader, int64_t nowMs)
{
    std::string rows;
    // A row's sum is the unit price times the quantity; the state strings are fixed and go in
    // unescaped.
    for (const auto& order : contentOrdersOf(reader.accountId, nowMs))
        rows += "<li>" + ChinaTime::dateText(order.atMs) + " 订单 " + order.number + "：" + escape(order.good->name)
            + " ×" + std::to_string(order.quantity) + " ￥" + DemoGoods::yuanText(order.good->priceFen * order.quantity)
            + " " + order.state + "</li>";
    return "<p class=\"user\">已登录：" + escape(reader.displayName) + "</p><h2>我的订单</h2><ul>" + rows + "</ul>";
}

std::optional<std::string> activityTitle(int64_t slotId, size_t index)
{
    const DemoGoods::Material* material = DemoGoods::findMaterial(slotId, index);
    if (!material)
        return std::nullopt;
    return material->title;
}

std::optional<std::string> activityBody(int64_t slotId, size_t index, const std::string& pictureBase)
{
    const DemoGoods::Material* material = DemoGoods::findMaterial(slotId, index);
    if (!material)
        return std::nullopt;
    std::string body = contentPicture(pictureBase, "/img/" + material->picture + ".png", material->title) + "<p>"
        + escape(material->text) + "</p>";
    if (material->goods.empty())
        return body + "<p>活动商品即将上架，敬请期待。</p>";
    body += "<h2>活动商品</h2><ul>";
    // Goods named by the material but missing from the catalogue are left out silently, so the
    // list can come out empty.
    for (const auto& wareId : material->goods)
        if (const DemoGoods::Good* good = DemoGoods::findGood(wareId))
            body += "<li>" + escape(good->name) + " ￥" + DemoGoods::yuanText(good->priceFen) + "</li>";
    return body + "</ul>";
}

} // namespace backend::RetailerContent
