// The analytics store's insert against raw SQLite: 10,000 page-view events of the application's
// size (about 350 bytes of JSON each) into an empty store, until the last is committed:
//  - through QHMA::insertPerformancePVWithData, as recording hands them over (each made JSON on
//    the calling thread, written by the store on its operation queue and database queue, the cap
//    tested before each insert), timed until the operation queue has nothing left;
//  - with the sqlite3 interface on the calling thread: the same dictionaries made JSON by the same
//    function, one prepared statement, one transaction, same schema, same folder.
//
// BM_StoreOverRawSQLite runs both in each iteration, alternating which goes first, each into a
// fresh file; its counters give the median milliseconds of each and `ratio` = store / raw.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "QHMA/MAUtils.h"
#include "QHMA/QHMA.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/foundation/ApplicationContext.h"

namespace {

// The row-count check after each run compares both files against this count, and the per-event
// byte counter divides by it.
constexpr int kQHMABenchEvents = 10000;

// Only seq, ctm and ldt vary with the index, so event sizes differ slightly. For i = 2, seq is
// "3", ctm is the base plus 74, and ldt is "122". Built once per benchmark so both sides store
// identical dictionaries.
std::vector<nlohmann::json> qhmaBenchEvents()
{
    std::vector<nlohmann::json> events;
    events.reserve(kQHMABenchEvents);
    for (int i = 0; i < kQHMABenchEvents; ++i) {
        events.push_back({ { "typ", "pv" }, { "ctp", "home" }, { "ref", "login" }, { "pin", "demo_promoter" },
            { "pid", "t0N9aeHHoivmiep34CXuhP==" }, { "seq", std::to_string(i + 1) },
            { "ctm", std::to_string(1767225600000LL + i * 37) }, { "vts", "12" }, { "nty", "WIFI" },
            { "fst", "1767000000000" }, { "pst", "1767100000000" }, { "vct", "1767225600000" },
            { "par", "tgId=8812&stationCode=HB1306230017&from=tab" }, { "uct", "promoter" },
            { "ldt", std::to_string(120 + i % 300) }, { "rpr", "source=login&ticket=present&tab=0" } });
    }
    return events;
}

// Unique per process and run number, so successive iterations and parallel bench processes never
// share a folder. Run 3 in process 4242 gives fieldlark-qhma-bench-4242-3 under the temp
// directory.
std::filesystem::path qhmaBenchFolder(int run)
{
    return std::filesystem::temp_directory_path()
        / ("fieldlark-qhma-bench-" + std::to_string(::getpid()) + "-" + std::to_string(run));
}

double qhmaBenchThroughStore(const std::vector<nlohmann::json>& events, const std::filesystem::path& folder)
{
    // value() assumes the context was created. The Scope makes it current, so sharedMA writes its
    // database under this run's folder.
    auto context = platform::ApplicationContext::create(folder, nullptr).value();
    double elapsed = 0;
    {
        platform::ApplicationContext::Scope scope(context);
        const auto analytics = QHMA::sharedMA();
        // The clock starts after sharedMA returns, so whatever that call sets up is not counted.
        const auto start = std::chrono::steady_clock::now();
        for (const auto& event : events)
            analytics->insertPerformancePVWithData(event, "pv");
        // The inserts only hand work over. Without this wait the time would cover just the handing
        // over, and the row count afterwards could find rows still missing.
        analytics->operateQueue()->waitUntilAllOperationsAreFinished();
        elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    // Ended only after the scope has closed, outside the timing.
    context->end();
    return elapsed;
}

double qhmaBenchThroughSQLite(const std::vector<nlohmann::json>& events, const std::filesystem::path& folder)
{
    // Kept in the same Documents folder as the store's file, so both sides write to the same disk
    // location.
    const auto file = folder / "Documents" / "raw.sqlite";
    std::filesystem::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
        "CREATE TABLE if not exists 'performancepv' ('id' INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, 'type' "
        "varchar(8) not null, 'occurTime' integer not null, 'data' text NULL)",
        nullptr, nullptr, nullptr);
    // Opening the file and creating the table are outside the timing. The prepare, the
    // transaction, the inserts and finalize are inside it.
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "insert into 'performancepv' ('type', 'occurTime', 'data') values (?, ?, ?)", -1, &insert,
        nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& event : events) {
        const auto json = MAUtils::stringFromJson(event);
        // The literal lives for the whole program, so it can be SQLITE_STATIC. The JSON string is
        // destroyed at the end of each loop pass, so it needs SQLITE_TRANSIENT, which makes SQLite
        // copy it. Every row gets the same occurTime.
        sqlite3_bind_text(insert, 1, "pv", -1, SQLITE_STATIC);
        sqlite3_bind_int64(insert, 2, 1767225600);
        sqlite3_bind_text(insert, 3, json->data(), static_cast<int>(json->size()), SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // Resetting lets the single prepared statement run again. The next pass replaces all three
        // bindings.
        sqlite3_reset(insert);
    }
    // All 10,000 rows commit together here, matching "until the last is committed" for the raw
    // side.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    // Measured before sqlite3_close, so closing the file is not counted.
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    sqlite3_close(db);
    return elapsed;
}

// Returns -1 when the file cannot be opened read-only or the count fails. That never equals the
// event count, so the completeness check fails.
long long qhmaBenchRows(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    long long rows = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* count = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM performancepv", -1, &count, nullptr) == SQLITE_OK
            && sqlite3_step(count) == SQLITE_ROW)
            rows = sqlite3_column_int64(count, 0);
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
    return rows;
}

// Takes its argument by value so nth_element reorders a copy. For an even count it picks the upper
// middle: 10 samples give index 5, the sixth smallest. An empty vector gives 0.
double qhmaBenchMedian(std::vector<double> times)
{
    if (times.empty())
        return 0;
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

void BM_StoreOverRawSQLite(benchmark::State& state)
{
    // Serialised once outside the loop, only to report the average JSON size per event.
    const auto events = qhmaBenchEvents();
    std::size_t bytes = 0;
    for (const auto& event : events)
        bytes += MAUtils::stringFromJson(event)->size();
    std::vector<double> storeTimes;
    std::vector<double> rawTimes;
    bool storeFirst = true;
    int run = 0;
    for (auto _ : state) {
        const auto folder = qhmaBenchFolder(run++);
        // Clears anything left by an earlier process that had the same pid and run number.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Alternating the order spreads the effects of warm caches and disk state evenly over both
        // sides.
        if (storeFirst) {
            storeTimes.push_back(qhmaBenchThroughStore(events, folder));
            rawTimes.push_back(qhmaBenchThroughSQLite(events, folder));
        } else {
            rawTimes.push_back(qhmaBenchThroughSQLite(events, folder));
            storeTimes.push_back(qhmaBenchThroughStore(events, folder));
        }
        storeFirst = !storeFirst;
        // Both files are checked only after both sides have run.
        const bool complete = qhmaBenchRows(folder / "Documents" / QHMA::kDatabaseFileName) == kQHMABenchEvents
            && qhmaBenchRows(folder / "Documents" / "raw.sqlite") == kQHMABenchEvents;
        // The error_code overload keeps a cleanup failure from throwing out of the benchmark loop.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        // The folder is already removed, so a failing run leaves nothing behind.
        if (!complete) {
            state.SkipWithError("not every event was stored");
            break;
        }
    }
    const double store = qhmaBenchMedian(storeTimes);
    const double raw = qhmaBenchMedian(rawTimes);
    state.counters["store_ms"] = store;
    state.counters["raw_ms"] = raw;
    // When the raw median is 0, for example because no iteration finished, the ratio is reported
    // as 0 instead of dividing by zero.
    state.counters["ratio"] = raw > 0 ? store / raw : 0;
    state.counters["json_bytes_per_event"] = static_cast<double>(bytes) / kQHMABenchEvents;
}
// With exactly 10 iterations, each median comes from at most 10 samples per side.
BENCHMARK(BM_StoreOverRawSQLite)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
