#pragma once

// Paired timing for the URL loader's benchmarks: every iteration makes one request through the
// platform and the same request with bare libcurl (same bytes, same server, a kept connection on
// both sides), alternating which goes first so that both see the same load on the machine. The
// counters give each side's median in microseconds and `ratio` = platform / curl, the figure the
// loader is judged by; the iteration time itself is both requests together.
//
// Each side answers the microseconds its request took, measured where the path's promise ends
// (the completion block, the delegate's call, the synchronous call's return), or a negative
// value when the request failed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace fieldlark::bench {

using BenchClock = std::chrono::steady_clock;

inline double microsecondsSince(BenchClock::time_point start)
{
    return std::chrono::duration<double, std::micro>(BenchClock::now() - start).count();
}

inline double medianOf(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

// Runs the pair once untimed to open connections and warm pools, then once per iteration.
inline void runPaired(benchmark::State& state, const std::function<double()>& platformSide,
    const std::function<double()>& curlSide)
{
    if (platformSide() < 0 || curlSide() < 0) {
        state.SkipWithError("warm-up failed");
        return;
    }
    std::vector<double> platformTimes;
    std::vector<double> curlTimes;
    bool platformFirst = true;
    for (auto _ : state) {
        double first = platformFirst ? platformSide() : curlSide();
        double second = platformFirst ? curlSide() : platformSide();
        if (!platformFirst)
            std::swap(first, second);
        platformFirst = !platformFirst;
        if (first < 0 || second < 0) {
            state.SkipWithError(first < 0 ? "platform request failed" : "bare curl request failed");
            break;
        }
        platformTimes.push_back(first);
        curlTimes.push_back(second);
    }
    const double platformMedian = medianOf(std::move(platformTimes));
    const double curlMedian = medianOf(std::move(curlTimes));
    state.counters["platform_us"] = platformMedian;
    state.counters["curl_us"] = curlMedian;
    state.counters["ratio"] = curlMedian > 0 ? platformMedian / curlMedian : 0;
}

} // namespace fieldlark::bench
