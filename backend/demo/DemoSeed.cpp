/*
 * Builds the demo data set inside one transaction. `seed` creates a `DemoWorld` holding the clock,
 * and `seedPeople` inserts the accounts, the promoter rows, their customers and their contracts,
 * recording each promoter in the world. The commission, catalogue and message seeders then run in
 * that order on the same world. Every random value comes from the world's generator, so the order
 * of the calls and of the draws decides what is seeded.
 */
#include "backend/demo/DemoSeed.h"

#include "backend/account/AccountStore.h"
#include "backend/core/ChinaTime.h"
#include "backend/delivery/PromoterStore.h"
#include "backend/demo/DemoCatalogue.h"
#include "backend/demo/DemoCommission.h"
#include "backend/demo/DemoMessages.h"
#include "base/Hex.h"

#include <openssl/evp.h>

#include <algorithm>
#include <span>
#include <utility>

namespace backend {
namespace {

using ChinaTime::kDayMs;

// One demo person. The promoter fields are used only when `promoter` is true. `customers` is the
// count passed to `seedCustomers`; `settledMonths` and `scale` go into the world's promoter record
// for the seeders that run later.
struct PersonSeed {
    std::string account;
    std::string pin;
    std::string phone;
    std::string name;
    bool promoter;
    std::string cooperationName;
    std::string cooperationCode;
    std::string tgId;
    std::vector<std::string> promotionAreas;
    std::vector<std::string> deliveryAreas;
    std::optional<std::string> bankAccount;
    bool walletOpened;
    int customers;
    int settledMonths;
    int scale;
};

// Three promoters and one account without the promoter role. The position of each entry also picks
// its contract set (see `seedPeople`). Reordering the list changes the order of the generator
// draws, and so every value seeded after it.
const std::vector<PersonSeed>& people()
{
    static const std::vector<PersonSeed> list = {
        { "demo_promoter", "demo_promoter", "13812340001", "王建国", true, "河北省保定市涞水县石亭镇栖槐合作点",
            "HB1306230017", "TG80016523", { "石亭镇东街村", "石亭镇西街村", "石亭镇南关村", "赵各庄镇北留村" },
            { "石亭镇全境", "赵各庄镇北部" }, std::string("中国农业银行 尾号6721"), true, 57, 200, 3 },
        { "li_chunhua", "李春花", "13912340002", "李春花", true, "山东省临沂市沂南县双堠镇栖槐合作点", "SD3713210042",
            "TG80021877", { "双堠镇西南峪村", "双堠镇东高庄村" }, { "双堠镇全境" }, std::nullopt, false, 23, 8, 2 },
        { "zhao_promoter", "zhao@fieldlark", "13712340003", "赵铁柱", true, "四川省绵阳市梓潼县文昌镇栖槐合作点",
            "SC5107250008", "TG80030311", { "文昌镇七曲村", "文昌镇长卿村", "演武乡" }, { "文昌镇" },
            std::string("中国邮政储蓄银行 尾号0932"), true, 9, 4, 1 },
        { "plain_user", "plain_user", "13612340004", "张晓明", false, "", "", "", {}, {}, std::nullopt, false, 0, 0,
            0 },
    };
    return list;
}

const std::vector<std::string> kCustomerStems
    = { "zhangwei", "wangfang", "liuyang", "chenjing", "yangmin", "zhaolei", "huangli", "zhouqiang", "wuxia", "xujun",
          "sunhong", "maling", "hujie", "guoping", "heyan", "linfeng", "luoqin", "gaoshan", "zhengtao", "liangyu" };

// Returns `count` instants evenly spaced strictly inside (begin, end), as begin +
// span*(i+1)/(count+1). For begin 0, end 100 and count 3 this gives 25, 50 and 75. An empty or
// reversed span, or a count of zero or less, gives none.
std::vector<int64_t> spread(int64_t begin, int64_t end, int count)
{
    std::vector<int64_t> times;
    if (end <= begin || count <= 0)
        return times;
    for (int i = 0; i < count; ++i)
        times.push_back(begin + (end - begin) * (i + 1) / (count + 1));
    return times;
}

void seedCustomers(SQLite::Database& db, DemoWorld& world, int64_t promoterId, int total)
{
    const int64_t now = world.nowMs;
    const int64_t week = ChinaTime::startOfWeek(now);
    const int64_t month = ChinaTime::startOfMonth(now);
    // Each time with the start of its period: the jitter below never moves a customer of this
    // week into the last one (just after Monday's midnight the week is only minutes long).
    std::vector<std::pair<int64_t, int64_t>> times;
    // For 57 customers this places 6 this week, 11 earlier this month and the remaining 40 in the
    // 300 days before the month. The +1 places one customer this week even when the total is 0;
    // `older` is then negative and adds none.
    const int thisWeek = total / 10 + 1;
    const int thisMonth = total / 5;
    for (const int64_t t : spread(week, now, thisWeek))
        times.emplace_back(t, week);
    // When the month began within this week there is no earlier part of the month. That share then
    // falls to the older group, because `older` is counted from what was actually placed.
    if (month < week)
        for (const int64_t t : spread(month, week, thisMonth))
            times.emplace_back(t, month);
    const int older = total - static_cast<int>(times.size());
    for (const int64_t t : spread(month - 300 * kDayMs, month, older))
        times.emplace_back(t, month - 301 * kDayMs);
    SQLite::Statement q(db, "INSERT INTO customers (promoter_id, qh_account, created_at_ms) VALUES (?,?,?)");
    for (size_t i = 0; i < times.size(); ++i) {
        const auto [at, periodStart] = times[i];
        const std::string account
            = world.pick(kCustomerStems) + "_" + std::to_string(world.uniform(1960, 2005)) + (i % 4 == 0 ? "qh" : "");
        q.bind(1, promoterId);
        q.bind(2, account);
        // Moves the time back by up to an hour, but never before its period start. A customer
        // therefore stays in the week or month it was counted for.
        q.bind(3, at - world.uniform(0, std::min<int64_t>(3600000, at - periodStart)));
        q.exec();
        q.reset();
    }
}

void seedContracts(SQLite::Database& db, DemoWorld& world, int64_t promoterId, const std::string& code, int which)
{
    struct ContractSeed {
        const char* subject;
        int status;
        int applyDaysAgo;
        int lengthDays;
        bool numbered;
    };
    static const std::vector<ContractSeed> full = {
        { "栖槐乡村推广员合作协议（2015版）", 4, 760, 365, true },
        { "栖槐乡村推广员合作协议（2016版）", 2, 400, 730, true },
        { "栖槐代收代送服务补充协议", 2, 210, 365, true },
        { "栖槐农资代购服务协议", 1, 12, 365, true },
        { "栖槐合作点装修补贴协议", 3, 45, 180, true },
        { "栖槐乡村金融推广协议", 0, 2, 365, false },
    };
    // A `which` of 0 gets all six contracts, 2 gets only the second one, and any other value gets
    // none.
    std::vector<ContractSeed> chosen;
    if (which == 0)
        chosen = full;
    else if (which == 2)
        chosen = { full[1] };
    SQLite::Statement q(db,
        "INSERT INTO contracts (promoter_id, cooperation_code, subject_name, "
        "apply_date, effective_date, expiration_date, audit_status, contract_no) "
        "VALUES (?,?,?,?,?,?,?,?)");
    for (const auto& c : chosen) {
        // Example: applyDaysAgo 12 and lengthDays 365 give an apply date 12 days ago, an effective
        // date 5 days ago and an expiry 360 days from now.
        const int64_t applied = world.nowMs - c.applyDaysAgo * kDayMs;
        const int64_t effective = applied + 7 * kDayMs;
        q.bind(1, promoterId);
        q.bind(2, code);
        q.bind(3, c.subject);
        q.bind(4, ChinaTime::dateText(applied));
        q.bind(5, ChinaTime::dateText(effective));
        q.bind(6, ChinaTime::dateText(effective + c.lengthDays * kDayMs));
        q.bind(7, c.status);
        // The number is the prefix, then the first four characters of the apply date text, then
        // six random digits. Unnumbered contracts bind NULL and draw nothing from the generator.
        if (c.numbered)
            q.bind(8,
                "QHHZ" + ChinaTime::dateText(applied).substr(0, 4) + std::to_string(world.uniform(100000, 999999)));
        else
            q.bind(8);
        q.exec();
        q.reset();
    }
}

} // namespace

std::string DemoSeed::md5Hex(const std::string& text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // `length` carries the digest's actual size into the hex encoding: 16 bytes give 32 lowercase
    // hex characters.
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    return base::hexEncode(std::span<const std::uint8_t>(digest, length), base::HexCase::Lower);
}

void DemoSeed::seedPeople(SQLite::Database& db, DemoWorld& world)
{
    // `index` counts every person, promoter or not, so the position in `people()` is what
    // `seedContracts` receives as `which`.
    int index = 0;
    for (const auto& p : people()) {
        Account account;
        account.account = p.account;
        account.passwordMd5 = md5Hex(kDemoPassword);
        account.pin = p.pin;
        account.phone = p.phone;
        account.displayName = p.name;
        // Each account is dated 800 days back, before its oldest customer (about 300 days before
        // this month) and its oldest contract application (760 days).
        account.createdAtMs = world.nowMs - 800 * kDayMs;
        if (p.promoter)
            account.roles = { kPromoterRole, "customer" };
        else
            account.roles = { "customer" };
        const int64_t id = AccountStore::insertInto(db, account);
        if (p.promoter) {
            Promoter promoter;
            promoter.accountId = id;
            promoter.staffName = p.name;
            promoter.cooperationName = p.cooperationName;
            promoter.cooperationCode = p.cooperationCode;
            promoter.tgId = p.tgId;
            promoter.phone = p.phone;
            promoter.promotionAreas = p.promotionAreas;
            promoter.deliveryAreas = p.deliveryAreas;
            promoter.bankAccount = p.bankAccount;
            promoter.walletOpened = p.walletOpened;
            PromoterStore::insertInto(db, promoter);
            seedCustomers(db, world, id, p.customers);
            seedContracts(db, world, id, p.cooperationCode, index);
            // The seeders that run after `seedPeople` read these records.
            world.promoters.push_back({ id, p.cooperationCode, p.settledMonths, p.scale });
        }
        ++index;
    }
}

BackendResult<Done> DemoSeed::seed(Database& database, int64_t nowMs)
{
    return database.transaction([&](SQLite::Database& db) {
        DemoWorld world;
        world.nowMs = nowMs;
        seedPeople(db, world);
        DemoCommission::seed(db, world);
        DemoCatalogue::seed(db, world);
        DemoMessages::seed(db, world);
        return Done {};
    });
}

} // namespace backend
