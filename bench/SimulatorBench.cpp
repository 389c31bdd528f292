// The simulator as a person meets it:
//  - from starting it (back-end, phone, application, HTTP server) to the first screen served at
//    /api/screen: the stand-in's, and the application's login screen;
//  - from a tap sent to /api/tap to the changed screen arriving on the page's stream
//    (/api/events).
// The tap runs on the stand-in application, whose screen and tap are the same in every build.

#include <benchmark/benchmark.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "platform/dispatch/RunLoop.h"
#include "sim/ApplicationChoice.h"
#include "sim/ScreenStreamReader.h"
#include "sim/Simulator.h"
#include "sim/StandInApplication.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::filesystem::path benchDirectory()
{
    return std::filesystem::temp_directory_path() / ("fieldlark-sim-bench-" + std::to_string(::getpid()));
}

std::unique_ptr<sim::Simulator> startSimulator(bool standIn = true)
{
    sim::Simulator::Options options;
    options.port = 0;
    options.reset = true;
    options.deviceDirectory = benchDirectory();
    options.standInApplication = standIn;
    auto started = sim::Simulator::start(options);
    if (!started.hasValue()) {
        std::fprintf(stderr, "the simulator did not start: %s\n", started.error().localizedDescription().c_str());
        return nullptr;
    }
    return std::move(started).value();
}

// Sends a request from a helper thread while this thread turns the main loop.
std::string call(uint16_t port, const std::string& method, const std::string& path, const std::string& body = {})
{
    auto answer = std::async(std::launch::async, [=] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60);
        auto result = method == "GET" ? client.Get(path.c_str()) : client.Post(path.c_str(), body, "application/json");
        return result ? result->body : std::string();
    });
    platform::RunLoop::main()
        .runUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 60);
    return answer.get();
}

// Argument 1: the stand-in application; 0: the application itself, timed to its login screen
// (skipped when the simulator is built without it).
void BM_StartToFirstScreen(benchmark::State& state)
{
    const bool standIn = state.range(0) == 1;
    if (!standIn && !sim::hasFieldlarkApplication()) {
        state.SkipWithError("the simulator is built without the application");
        return;
    }
    // The stand-in's button, or the login screen's.
    const std::string awaited = standIn ? "问候" : "登录";
    for (auto _ : state) {
        const auto start = Clock::now();
        auto simulator = startSimulator(standIn);
        if (!simulator) {
            state.SkipWithError("the simulator did not start");
            return;
        }
        const auto screen = call(simulator->port(), "GET", "/api/screen");
        const auto elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (screen.find("\"" + awaited + "\"") == std::string::npos) {
            state.SkipWithError("the first screen served was not the one awaited");
            return;
        }
        state.SetIterationTime(elapsed);
        simulator.reset();
        std::filesystem::remove_all(benchDirectory());
    }
}
BENCHMARK(BM_StartToFirstScreen)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Watches the screen stream and notes when a frame showing the awaited text arrives.
class StreamWatcher {
public:
    explicit StreamWatcher(uint16_t port)
        : thread_([this, port] { watch(port); })
    {
    }
    ~StreamWatcher() { thread_.join(); }

    void await(std::string text)
    {
        std::lock_guard lock(mutex_);
        awaited_ = std::move(text);
        seen_ = false;
    }
    bool seen() const { return seen_; }
    Clock::time_point seenAt() const
    {
        std::lock_guard lock(mutex_);
        return seenAt_;
    }
    std::atomic<bool> stop { false };
    std::atomic<int> frames { 0 };

private:
    void watch(uint16_t port)
    {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(60);
        sim::ScreenStreamReader reader;
        client.Get("/api/events", [&](const char* data, size_t length) {
            reader.append(data, length, [&](const std::string& screen) {
                ++frames;
                std::lock_guard lock(mutex_);
                if (!awaited_.empty() && screen.find(awaited_) != std::string::npos && !seen_) {
                    seenAt_ = Clock::now();
                    seen_ = true;
                }
            });
            return !stop;
        });
    }

    mutable std::mutex mutex_;
    std::string awaited_;
    std::atomic<bool> seen_ { false };
    Clock::time_point seenAt_;
    std::thread thread_;
};

void BM_TapToScreenSent(benchmark::State& state)
{
    auto simulator = startSimulator();
    if (!simulator) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    const auto port = simulator->port();
    auto& loop = platform::RunLoop::main();
    {
        StreamWatcher watcher(port);
        loop.runUntil([&] { return watcher.frames > 0; }, 30);
        std::string name;
        for (auto _ : state) {
            // A name one letter longer each time, so each greeting is a new screen.
            name += "a";
            const auto screen = nlohmann::json::parse(call(port, "GET", "/api/screen"), nullptr, false);
            std::uint64_t fieldId = 0;
            std::function<void(const nlohmann::json&)> find = [&](const nlohmann::json& node) {
                if (node.value("placeholder", "") == "名字")
                    fieldId = node["id"].get<std::uint64_t>();
                for (const auto& child : node.value("children", nlohmann::json::array()))
                    find(child);
            };
            for (const auto& window : screen["windows"])
                find(window);
            call(port, "POST", "/api/type",
                nlohmann::json { { "id", fieldId }, { "delete", 1000 }, { "text", name } }.dump());
            watcher.await("你好，" + name + "！");

            const auto start = Clock::now();
            auto tap = std::async(std::launch::async, [port] {
                httplib::Client client("127.0.0.1", port);
                client.set_read_timeout(60);
                client.Post("/api/tap", R"({"text": "问候"})", "application/json");
            });
            const bool seen = loop.runUntil([&] { return watcher.seen(); }, 30);
            const auto elapsed = std::chrono::duration<double>(watcher.seenAt() - start).count();
            loop.runUntil([&] { return tap.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30);
            if (!seen) {
                state.SkipWithError("the greeting never reached the stream");
                break;
            }
            state.SetIterationTime(elapsed);
        }
        watcher.stop = true;
        // The stream ends at the next frame or keep-alive; closing the feed ends it at once.
        simulator->feed().close();
        loop.runUntil([] { return false; }, 0.05);
    }
    simulator.reset();
    std::filesystem::remove_all(benchDirectory());
}
BENCHMARK(BM_TapToScreenSent)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

BENCHMARK_MAIN();
