#include "backend/demo/DemoCommission.h"

#include "backend/core/ChinaTime.h"

#include <map>

namespace backend {
namespace {

using ChinaTime::kDayMs;
const std::vector<std::string> kOrgs = { "北京栖槐电子商务有限公司", "栖槐物流（北京）有限公司" };

struct Line {
    int type;
    int64_t moneyFen;
    int64_t orderFen;
    int64_t atMs;
};

Line demoLineOfType(DemoWorld& world, int type, int64_t atMs)
{
    Line line { type, 0, 0, atMs };
    switch (type) {
    case 1:
        line.orderFen = world.uniform(30, 800) * 100 + world.uniform(0, 99);
        line.moneyFen = line.orderFen * 3 / 100;
        break;
    case 2:
        line.orderFen = world.uniform(50, 1500) * 100 + world.uniform(0, 99);
        line.moneyFen = line.orderFen * 2 / 100;
        break;
    case 11:
        line.orderFen = world.uniform(30, 400) * 100;
        line.moneyFen = -(line.orderFen * 3 / 100);
        break;
    case 12:
        line.orderFen = world.uniform(50, 600) * 100;
        line.moneyFen = -(line.orderFen * 2 / 100);
        break;
    default:
        line.type = 6;
        line.moneyFen = (world.uniform(0, 1) ? 1 : -1) * world.uniform(5, 20) * 100;
        break;
    }
    return line;
}

Line makeLine(DemoWorld& world, int64_t atMs)
{
    const int64_t roll = world.uniform(1, 100);
    const int type = roll <= 45 ? 1 : roll <= 80 ? 2 : roll <= 86 ? 11 : roll <= 92 ? 12 : 6;
    return demoLineOfType(world, type, atMs);
}

std::string billCode(DemoWorld& world)
{
    return std::to_string(world.uniform(1, 9)) + std::to_string(world.uniform(1000000000, 9999999999));
}

void insertLine(SQLite::Statement& q, DemoWorld& world, int64_t promoterId, std::optional<int64_t> settlementId,
    const Line& line, const std::string& org)
{
    q.bind(1, promoterId);
    if (settlementId)
        q.bind(2, *settlementId);
    else
        q.bind(2);
    q.bind(3, billCode(world));
    q.bind(4, line.type);
    q.bind(5, line.moneyFen);
    q.bind(6, line.orderFen);
    q.bind(7, org);
    q.bind(8, line.atMs);
    q.exec();
    q.reset();
}

// How a sheet's payout state is chosen: by its age (paid out ten days after settlement), or
// held back whatever its age.
enum class DemoSheetPayout { ByAge, Held };

void seedSheet(SQLite::Database& db, DemoWorld& world, const DemoWorld::PromoterRef& p, int64_t monthBegin,
    int64_t monthEnd, const std::string& org, int lines, DemoSheetPayout payout)
{
    std::vector<Line> generated;
    for (int i = 0; i < lines; ++i)
        generated.push_back(makeLine(world, world.instantIn(monthBegin, monthEnd)));
    int64_t ap = 0, deductions = 0;
    std::map<int, std::pair<int, int64_t>> byType; // type -> (count, money)
    for (const auto& l : generated) {
        (l.moneyFen >= 0 ? ap : deductions) += l.moneyFen >= 0 ? l.moneyFen : -l.moneyFen;
        byType[l.type].first++;
        byType[l.type].second += l.moneyFen;
    }
    const int64_t tax = (ap - deductions) > 0 ? (ap - deductions) * 2 / 100 : 0;
    const int64_t created
        = ChinaTime::midnightOf(ChinaTime::civilDate(monthEnd).year, ChinaTime::civilDate(monthEnd).month, 3)
        + 10 * 3600 * 1000 + world.uniform(0, 3600000);
    const int status = payout == DemoSheetPayout::ByAge && created + 10 * kDayMs <= world.nowMs ? 40 : 20;

    SQLite::Statement s(db,
        "INSERT INTO settlements (promoter_id, station_code, month, org_name, ap_fen, "
        "ar_fen, apply_time, created_at_ms, status) VALUES (?,?,?,?,?,?,?,?,?)");
    s.bind(1, p.accountId);
    s.bind(2, p.stationCode);
    s.bind(3, ChinaTime::monthText(monthBegin));
    s.bind(4, org);
    s.bind(5, ap);
    s.bind(6, deductions + tax);
    s.bind(7, ChinaTime::dateTimeText(created - 2 * kDayMs));
    s.bind(8, created);
    s.bind(9, status);
    s.exec();
    const int64_t sheetId = db.getLastInsertRowid();

    SQLite::Statement f(db,
        "INSERT INTO settlement_fees (settlement_id, arap_type, bill_count, "
        "business_type, fee_type, money_fen) VALUES (?,?,?,?,?,?)");
    const auto fee = [&](int arap, int count, int type, int64_t money) {
        f.bind(1, sheetId);
        f.bind(2, arap);
        f.bind(3, count);
        f.bind(4, type);
        f.bind(5, type);
        f.bind(6, money);
        f.exec();
        f.reset();
    };
    for (const auto& [type, sum] : byType)
        fee(sum.second >= 0 ? 1 : 2, sum.first, type, sum.second >= 0 ? sum.second : -sum.second);
    fee(2, 0, 5, tax);

    SQLite::Statement q(db,
        "INSERT INTO fee_lines (promoter_id, settlement_id, bill_code, business_type, "
        "money_fen, order_amount_fen, org_name, created_at_ms) VALUES (?,?,?,?,?,?,?,?)");
    for (const auto& l : generated)
        insertLine(q, world, p.accountId, sheetId, l, org);
}

} // namespace

void DemoCommission::seed(SQLite::Database& db, DemoWorld& world)
{
    const int64_t now = world.nowMs;
    const int64_t monthStart = ChinaTime::startOfMonth(now);
    const int64_t today = ChinaTime::startOfDay(now);
    // The history lists settlement months from April 2015 on; April's sheets settle March.
    const int64_t firstSettledLines = ChinaTime::midnightOf(2015, 3, 1);
    SQLite::Statement q(db,
        "INSERT INTO fee_lines (promoter_id, settlement_id, bill_code, business_type, "
        "money_fen, order_amount_fen, org_name, created_at_ms) VALUES (?,?,?,?,?,?,?,?)");
    for (const auto& p : world.promoters) {
        // The busiest promoter shows every screen state: all five shown fee types this month
        // (commission on orders placed for customers over two pages), a month of two sheets, a
        // sheet of three pages of lines, and a sheet still waiting for its payout. The others
        // have no adjustments this month, so one shown fee type stays empty.
        const bool showcase = p.scale >= 3;
        // This month's lines lie before yesterday, or today on the month's first two days, never
        // on yesterday, which has its own lines below: yesterday's figure is then the same
        // whatever the hour of the seed.
        const int64_t yesterday = today - kDayMs;
        const int64_t linesBegin = yesterday > monthStart ? monthStart : today;
        const int64_t linesEnd = yesterday > monthStart ? yesterday : std::max(today, now);
        if (showcase) {
            const std::pair<int, int> plan[] = { { 1, 15 }, { 2, 8 }, { 11, 2 }, { 12, 2 }, { 6, 2 } };
            for (const auto& [type, count] : plan)
                for (int i = 0; i < count; ++i)
                    insertLine(q, world, p.accountId, std::nullopt,
                        demoLineOfType(world, type, world.instantIn(linesBegin, linesEnd)), world.pick(kOrgs));
        } else {
            const int lines = 8 + 9 * p.scale;
            for (int i = 0; i < lines; ++i) {
                Line l = makeLine(world, world.instantIn(linesBegin, linesEnd));
                if (l.type == 6)
                    l = demoLineOfType(world, 2, l.atMs);
                insertLine(q, world, p.accountId, std::nullopt, l, world.pick(kOrgs));
            }
        }
        // A few orders of promoted customers yesterday, so the overview has a figure.
        if (yesterday >= monthStart)
            for (int i = 0; i < p.scale + 1; ++i)
                insertLine(q, world, p.accountId, std::nullopt,
                    demoLineOfType(world, 2, world.instantIn(yesterday, today)), world.pick(kOrgs));

        // Past months: one or two sheets each, settled on the 3rd of the next month; a month
        // whose settlement day has not come keeps its lines unsettled.
        const auto date = ChinaTime::civilDate(now);
        bool newestSettled = true;
        for (int back = 1; back <= p.settledMonths; ++back) {
            const int64_t begin = ChinaTime::midnightOf(date.year, date.month - back, 1);
            const int64_t end = ChinaTime::midnightOf(date.year, date.month - back + 1, 1);
            if (begin < firstSettledLines)
                break;
            const bool settled = end + 2 * kDayMs + 11 * 3600 * 1000 <= now;
            const bool newest = settled && newestSettled;
            const bool first = begin == firstSettledLines;
            if (settled)
                newestSettled = false;
            const int sheets = showcase && (newest || first) ? 2 : static_cast<int>(world.uniform(1, 2));
            for (int s = 0; s < sheets; ++s) {
                int count = static_cast<int>(world.uniform(4, 6 + 8 * p.scale));
                if (showcase && first && s == 0)
                    count = 25;
                if (settled) {
                    seedSheet(db, world, p, begin, end, kOrgs[s], count,
                        showcase && newest && s == 1 ? DemoSheetPayout::Held : DemoSheetPayout::ByAge);
                } else {
                    for (int i = 0; i < count; ++i)
                        insertLine(q, world, p.accountId, std::nullopt, makeLine(world, world.instantIn(begin, end)),
                            kOrgs[s]);
                }
            }
        }
    }
}

} // namespace backend
