// The Natter statistics store's insert against raw SQLite: 10,000 custom events into an empty
// store, until the last completion has run:
//  - through STANTOStore::storeEvent, queued back to back as the report queue hands them over
//    (each serialised on the store's queue without counting, the cap and length tested, inserted
//    by the kept prepared statement, the completions run after their rows are written);
//  - on the calling thread: the same events serialised the same way (`toJsonString(false)`) and
//    their texts inserted with one prepared statement in one transaction, same schema, same folder.
//
// BM_StoreOverRawSQLite runs both in each iteration, alternating which goes first, each in a
// fresh folder; its counters give the median milliseconds of each and `ratio` = store / raw.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/PairedTiming.h"
#include "natter/stat/STANTOEvent.h"
#include "natter/stat/STANTOHelper.h"
#include "natter/stat/STANTOStore.h"
#include "platform/device/Device.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"

namespace {

constexpr int kStatsBenchEvents = 10000;

std::vector<std::shared_ptr<STANTOEvent>> statsBenchEvents()
{
    std::vector<std::shared_ptr<STANTOEvent>> events;
    events.reserve(kStatsBenchEvents);
    for (int i = 0; i < kStatsBenchEvents; ++i) {
        auto event = std::make_shared<STANTOCustomEvent>();
        event->eventID = "share_link";
        event->kvs = nlohmann::json { { "target", i % 2 ? "moments" : "chat" }, { "page", "links" },
            { "n", std::to_string(i) } };
        event->sid = 123456789;
        event->ts = 1767225600 + static_cast<std::uint32_t>(i / 10);
        events.push_back(std::move(event));
    }
    return events;
}

std::shared_ptr<platform::ApplicationContext> statsBenchContext(const std::filesystem::path& folder)
{
    return platform::ApplicationContext::create(folder,
        platform::NSBundle::create(
            { { "CFBundleIdentifier", "com.test.fieldlarkmgr" }, { "CFBundleShortVersionString", "1.0.0" } }))
        .value();
}

double statsBenchThroughStore(const std::vector<std::shared_ptr<STANTOEvent>>& events,
    const std::filesystem::path& folder)
{
    const auto context = statsBenchContext(folder);
    double elapsed = 0;
    {
        platform::ApplicationContext::Scope scope(context);
        const auto store = STANTOStore::getInstance();
        (void)STANTOHelper::getInstance()->getUser();
        std::atomic<int> done { 0 };
        const auto start = fieldlark::bench::BenchClock::now();
        for (const auto& event : events)
            store->storeEvent(event, [&done] { ++done; });
        store->queue()->sync([] {});
        elapsed = std::chrono::duration<double, std::milli>(fieldlark::bench::BenchClock::now() - start).count();
        if (done != kStatsBenchEvents)
            elapsed = -1;
    }
    context->end();
    return elapsed;
}

double statsBenchThroughSQLite(const std::vector<std::shared_ptr<STANTOEvent>>& events,
    const std::filesystem::path& folder)
{
    const auto context = statsBenchContext(folder);
    platform::ApplicationContext::Scope scope(context);
    (void)STANTOHelper::getInstance()->getUser();
    const auto file = folder / "Documents" / "raw.sqlite";
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
        "create table if not exists events(event_id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, content TEXT, "
        "status INTEGER, send_count INTEGER, ts INTEGER)",
        nullptr, nullptr, nullptr);
    const auto start = fieldlark::bench::BenchClock::now();
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "insert into events(content, status, send_count,ts) values(?, ?, ?, ?)", -1, &insert,
        nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const auto& event : events) {
        const auto json = event->toJsonString(false);
        sqlite3_bind_text(insert, 1, json.data(), static_cast<int>(json.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 2, 1);
        sqlite3_bind_int64(insert, 3, 0);
        sqlite3_bind_int64(insert, 4, event->ts);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    const double elapsed
        = std::chrono::duration<double, std::milli>(fieldlark::bench::BenchClock::now() - start).count();
    sqlite3_close(db);
    context->end();
    return elapsed;
}

void BM_StoreOverRawSQLite(benchmark::State& state)
{
    const auto device = platform::Device::create(
        std::filesystem::temp_directory_path() / ("fieldlark-stats-bench-device-" + std::to_string(::getpid())));
    platform::Device::setCurrent(device.value());
    const auto events = statsBenchEvents();
    std::vector<double> storeTimes;
    std::vector<double> rawTimes;
    bool storeFirst = true;
    int run = 0;
    for (auto _ : state) {
        const auto folder = std::filesystem::temp_directory_path()
            / ("fieldlark-stats-bench-" + std::to_string(::getpid()) + "-" + std::to_string(run++));
        std::filesystem::remove_all(folder);
        double store = 0;
        double raw = 0;
        if (storeFirst) {
            store = statsBenchThroughStore(events, folder / "store");
            raw = statsBenchThroughSQLite(events, folder / "raw");
        } else {
            raw = statsBenchThroughSQLite(events, folder / "raw");
            store = statsBenchThroughStore(events, folder / "store");
        }
        storeFirst = !storeFirst;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        if (store < 0) {
            state.SkipWithError("not every completion ran");
            break;
        }
        storeTimes.push_back(store);
        rawTimes.push_back(raw);
    }
    const double store = fieldlark::bench::medianOf(storeTimes);
    const double raw = fieldlark::bench::medianOf(rawTimes);
    state.counters["store_ms"] = store;
    state.counters["raw_ms"] = raw;
    state.counters["ratio"] = raw > 0 ? store / raw : 0;
    platform::Device::setCurrent(nullptr);
}
BENCHMARK(BM_StoreOverRawSQLite)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

BENCHMARK_MAIN();
