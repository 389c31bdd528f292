// Cost of splitting a crash report upload: a typical report of a deep call stack (about 16 KiB,
// thirteen fields), and a hostile body at the default body limit (1 MiB) made of nothing but known
// keys, which makes the parser weigh its largest number of readings.

#include <benchmark/benchmark.h>

#include <string>

#include "backend/fieldtools/CrashReportParser.h"

namespace {

std::string typicalReport()
{
    std::string report = "UUID:5D2C3A1B-0000-4000-8000-00000000ABCD\n Exception name：NSRangeException\n"
                         " Exception reason：index 3 beyond bounds [0 .. 2] for key=value&other=1\n"
                         "Exception stack：(\n";
    for (int frame = 0; frame < 160; ++frame)
        report += std::to_string(frame)
            + " fieldlark 0x0001a2b3 -[HomePageTableVC tableView:cellForRowAtIndexPath:] + 120\n";
    report += ")\n \nis64Bit:NO \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n";
    return "&osVersion=8.1&totalexceptionMsg=" + report
        + "&exceptionMsg=禾岭通 V1.0.0 CrashInfo&packageName=com.test.fieldlarkmgr&deviceId=3f2a9c0d1e"
          "&exceptionType=1&deviceName=iPhone 5s&osName=iPhone OS&appName=禾岭通&appVersion=1.0.0"
          "&deviceScreen=320_568&createTimeL=1449900000123&userName=demo_promoter";
}

std::string hostileBody()
{
    std::string body;
    while (body.size() < 1024 * 1024)
        body += "&userName=a&deviceName=b&exceptionMsg=c&appName=d&createTimeL=x";
    return body;
}

void BM_CrashReportTypical(benchmark::State& state)
{
    const std::string body = typicalReport();
    for (auto _ : state) {
        auto report = backend::CrashReportParser::parse(body);
        benchmark::DoNotOptimize(report);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_CrashReportTypical);

void BM_CrashReportHostile1MiB(benchmark::State& state)
{
    const std::string body = hostileBody();
    for (auto _ : state) {
        auto report = backend::CrashReportParser::parse(body);
        benchmark::DoNotOptimize(report);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(body.size()));
}
BENCHMARK(BM_CrashReportHostile1MiB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
