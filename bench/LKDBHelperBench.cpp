// The object-relational layer against SQLiteCpp by hand: the message list's query, 1,000 of one
// account's 1,200 "MsgTable" rows (where-clause with the account bound, order
// "isTop DESC,publishTime desc", limit 1000), made into MsgModel objects:
//  - through LKDBHelper: a hop onto the helper's queue, a cached statement, every column read
//    through the model library's conversions;
//  - with SQLiteCpp on the calling thread, one statement prepared once, each column set through
//    the model's setter by index.
//
// BM_HelperOverSQLiteCpp is the overhead figure: each iteration runs the query both ways,
// alternating which goes first; its counters give the median microseconds of each and
// `ratio` = helper / SQLiteCpp.

#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Common/models/MsgModel.h"
#include "platform/libs/LKDBHelper.h"

namespace {

// Builds one SQLite file per process holding 1,200 MsgModel rows, 1,000 of them owned by kAccount.
// It then times reading those 1,000 back through LKDBHelper and through a hand-prepared SQLiteCpp
// statement. Both paths call fixture() first, which creates and fills the file on first use. Two
// benchmarks time each path alone, and BM_HelperOverSQLiteCpp interleaves them and reports their
// medians and ratio. kRows is both the number of matching rows and the query limit, so every
// correct search returns exactly kRows rows.
constexpr int kRows = 1000;
// The apostrophe checks that both paths pass the account as a bound value. Written into the SQL
// text, it would end the string literal.
constexpr char kAccount[] = "promoter'o";
// Kept the same as the ORDER BY written out in HandWrittenSearch's SQL, so both paths do the same
// sorting work.
constexpr char kOrder[] = "isTop DESC,publishTime desc";

struct Fixture {
    std::filesystem::path path;
    std::shared_ptr<platform::LKDBHelper> helper;
};

// Built by whichever search runs first. The atexit handler is a lambda without captures, so it
// works out the folder path again from the process id.
const Fixture& fixture()
{
    // Never destroyed, so no queue of the helper goes while the process exits; the file is
    // removed at exit.
    static const Fixture& made = *[] {
        auto* made = new Fixture();
        Fixture& f = *made;
        const auto folder
            = std::filesystem::temp_directory_path() / ("fieldlark-lkdb-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(std::filesystem::temp_directory_path()
                    / ("fieldlark-lkdb-bench-" + std::to_string(::getpid())),
                ignored);
        });
        f.path = folder / "LKDB.db";
        f.helper = platform::LKDBHelper::createWithPath(f.path);
        // A table that cannot be created aborts the process, because every benchmark here reads
        // it.
        if (!f.helper->createTable<MsgModel>()) {
            std::fprintf(stderr, "cannot create the table\n");
            std::abort();
        }
        // All 1,200 inserts run in one transaction. A failed insert returns false from the lambda
        // and stops the loop.
        f.helper->executeInTransaction([&] {
            for (int i = 0; i < kRows + 200; ++i) {
                auto row = MsgModel::create();
                row->setMessageID(i + 1);
                row->setNoticeTitle("栖槐街公告 " + std::to_string(i));
                row->setTxtContent(std::string(120, 'x') + " 今日到货 " + std::to_string(i));
                row->setImageUrl("http://img.example.com/notice/" + std::to_string(i) + ".png");
                // Days run from 10 to 27 and hours from 0 to 9. For example, i = 25 gives day 10 +
                // 25 % 18 = 17 and hour 25 % 10 = 5, so "2026-01-17 05:00".
                row->setPublishTime("2026-01-" + std::to_string(10 + i % 18) + " 0" + std::to_string(i % 10) + ":00");
                // Every 17th row (i = 0, 17, 34, …) is on top, so both sort keys decide the order.
                row->setIsTop(i % 17 == 0);
                row->setNoticeType(1 + i % 4);
                row->setRecordTime(1767225600.0 + i);
                row->setMessageType(1 + i % 2);
                row->setUnreadMessage(i % 3 == 0);
                // Rows 0 to 999 belong to kAccount and the last 200 to another user, so the where
                // clause must filter 200 rows out.
                row->setAppertainUser(i < kRows ? kAccount : "someone else");
                if (!f.helper->insertToDB(*row))
                    return false;
            }
            return true;
        });
        return made;
    }();
    return made;
}

std::vector<std::shared_ptr<MsgModel>> searchThroughHelper()
{
    // Offset 0 and limit kRows, with the account bound as a parameter.
    return fixture().helper->search<MsgModel>({ "appertainUser = ?", { std::string(kAccount) } }, kOrder, 0, kRows);
}

// A NULL column becomes nullopt rather than an empty string, so the model can tell a missing text
// from an empty one.
std::optional<std::string> textAt(const SQLite::Statement& statement, int index)
{
    const SQLite::Column column = statement.getColumn(index);
    if (column.isNull())
        return std::nullopt;
    return column.getString();
}

// The same query written by hand for this one class.
class HandWrittenSearch {
public:
    // Calling fixture() here makes sure the file and table exist before this read-only connection
    // opens it. The statement is prepared once, at construction.
    HandWrittenSearch()
        : db_(fixture().path, SQLite::OPEN_READONLY)
        , statement_(db_,
              "SELECT noticeTitle, txtContent, noticeContent, imageUrl, publishTime, isTop, noticeType, messageID, "
              "recordTime, messageType, unreadMessage, appertainUser FROM MsgTable WHERE (appertainUser = ?) "
              "ORDER BY isTop DESC,publishTime desc LIMIT ? OFFSET ?")
    {
    }

    std::vector<std::shared_ptr<MsgModel>> search()
    {
        std::vector<std::shared_ptr<MsgModel>> rows;
        // reset rewinds the statement so it can run again. The three values are bound again in the
        // order of the placeholders: account, limit, offset.
        statement_.reset();
        statement_.bind(1, kAccount);
        statement_.bind(2, kRows);
        statement_.bind(3, 0);
        while (statement_.executeStep()) {
            auto row = MsgModel::create();
            row->setNoticeTitle(textAt(statement_, 0));
            row->setTxtContent(textAt(statement_, 1));
            row->setNoticeContent(textAt(statement_, 2));
            row->setImageUrl(textAt(statement_, 3));
            row->setPublishTime(textAt(statement_, 4));
            row->setIsTop(statement_.getColumn(5).getInt());
            row->setNoticeType(statement_.getColumn(6).getInt());
            row->setMessageID(statement_.getColumn(7).getInt());
            row->setRecordTime(statement_.getColumn(8).getDouble());
            row->setMessageType(statement_.getColumn(9).getInt());
            row->setUnreadMessage(statement_.getColumn(10).getInt() != 0);
            row->setAppertainUser(textAt(statement_, 11));
            rows.push_back(std::move(row));
        }
        return rows;
    }

private:
    SQLite::Database db_;
    SQLite::Statement statement_;
};

void BM_LKDBHelperSearch(benchmark::State& state)
{
    for (auto _ : state) {
        auto rows = searchThroughHelper();
        if (rows.size() != static_cast<std::size_t>(kRows))
            state.SkipWithError("wrong number of rows");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_LKDBHelperSearch)->Unit(benchmark::kMicrosecond);

void BM_SQLiteCppSearch(benchmark::State& state)
{
    // Constructed outside the timed loop, so the cost of preparing the statement is not counted in
    // the SQLiteCpp figure.
    HandWrittenSearch search;
    for (auto _ : state) {
        auto rows = search.search();
        if (rows.size() != static_cast<std::size_t>(kRows))
            state.SkipWithError("wrong number of rows");
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_SQLiteCppSearch)->Unit(benchmark::kMicrosecond);

// nth_element puts only the middle element in place. With an even count this returns the upper
// middle value; for 4 times it returns the one at index 2. No times gives 0.
double medianMicroseconds(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

void BM_HelperOverSQLiteCpp(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    HandWrittenSearch hand;
    std::vector<double> helperTimes;
    std::vector<double> handTimes;
    // Times one search into the given vector and returns whether it gave exactly kRows rows. The
    // time is recorded even when the count is wrong.
    const auto timed = [](auto&& search, std::vector<double>& into) {
        const auto start = Clock::now();
        const auto rows = search();
        into.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        return rows.size() == static_cast<std::size_t>(kRows);
    };
    bool helperFirst = true;
    for (auto _ : state) {
        const auto viaHelper = [&] { return timed(searchThroughHelper, helperTimes); };
        const auto byHand = [&] { return timed([&] { return hand.search(); }, handTimes); };
        // The first path alternates each iteration, so any warm-up left by the earlier run favours
        // each side equally often. Because of &&, a failing first search skips the second one.
        const bool ok = helperFirst ? viaHelper() && byHand() : byHand() && viaHelper();
        helperFirst = !helperFirst;
        if (!ok) {
            state.SkipWithError("wrong number of rows");
            // Leaves the loop at once after an error, so no further pairs are timed.
            break;
        }
    }
    const double helperMedian = medianMicroseconds(helperTimes);
    const double handMedian = medianMicroseconds(handTimes);
    state.counters["helper_us"] = helperMedian;
    state.counters["sqlitecpp_us"] = handMedian;
    // A ratio above 1 means the helper is slower. With no hand samples the median is 0, and the
    // ratio is reported as 0 instead of dividing by zero.
    state.counters["ratio"] = handMedian > 0 ? helperMedian / handMedian : 0;
}
BENCHMARK(BM_HelperOverSQLiteCpp)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
