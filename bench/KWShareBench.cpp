// The KW share side's send against the one write it cannot avoid.
//  - BM_SendMessageOverPasteboardWrite: `KWApi::sendMessage` of a news share with a 1 MiB preview,
//    with a KW that serves every scheme ("full") installed on a simulated phone, against writing
//    the same 1 MiB once with `UIPasteboard::setData`. Paired (PairedTiming.h): `ratio` = send /
//    write, medians. The preview is copied and written once, so the ratio stays under 1.5; an
//    archive made twice or a second board written would show here.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "bench/PairedTiming.h"
#include "platform/device/UIPasteboard.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/phone/SimulatedPhone.h"
#include "src/KWApi/KWApi.h"
#include "src/KWApi/KWApiMessage.h"
#include "src/KWApi/KWApiNewsObject.h"

namespace {

using fieldlark::bench::BenchClock;
using fieldlark::bench::microsecondsSince;

void BM_SendMessageOverPasteboardWrite(benchmark::State& state)
{
    const auto folder
        = std::filesystem::temp_directory_path() / ("fieldlark-kwshare-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    auto made = platform::SimulatedPhone::create(folder / "device");
    if (!made.hasValue()) {
        state.SkipWithError("no phone");
        return;
    }
    const auto phone = made.value();
    platform::PhoneApplication application;
    application.bundleIdentifier = "com.test.fieldlarkmgr";
    application.displayName = "禾岭通";
    application.urlSchemes = { "KW41DADE0B" };
    platform::PhoneApplication kw;
    kw.bundleIdentifier = "bench.kw";
    kw.displayName = "KW";
    kw.urlSchemes = { "mkw", "mkwapi", "mkwopensdkapiV2", "mkwapiwallet", "mkwopensdkfriend", "mkwwpa",
        "mkwgamebindinggroup", "mkwopensdkdataline", "mkwopensdkgrouptribeshare" };
    if (!phone->installApplication(application).hasValue() || !phone->installApplication(kw).hasValue()
        || !phone->launchApplication(application.bundleIdentifier)) {
        state.SkipWithError("cannot install");
        return;
    }
    {
        platform::ApplicationContext::Scope scope(phone->applicationContext(application.bundleIdentifier));
        KWApi::registerPluginWithId(std::string("KW41DADE0B"));
        const std::string preview(1u << 20, '\x5a');
        const auto link = platform::NSURL::URLWithString("http://m.fieldlark.test/reg?tgId=7");
        const auto send = [&] {
            const auto message = KWApiMessage::messageWithObject(KWApiNewsObject::objectWithURL(link,
                std::string("注册栖槐账号"), std::string("网购上栖槐，省钱又轻松"), preview));
            const auto start = BenchClock::now();
            const int code = KWApi::sendMessage(message);
            const double took = microsecondsSince(start);
            // KW comes to the front outside the timing, and the application again.
            platform::RunLoop::main().runPending();
            phone->launchApplication(application.bundleIdentifier);
            platform::RunLoop::main().runPending();
            return code == 0 ? took : -1.0;
        };
        const auto write = [&] {
            const auto start = BenchClock::now();
            platform::UIPasteboard::generalPasteboard()->setData(preview, "com.zodoruz.mkw.api.apiLargeData");
            return microsecondsSince(start);
        };
        fieldlark::bench::runPaired(state, send, write);
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}
BENCHMARK(BM_SendMessageOverPasteboardWrite)->Unit(benchmark::kMicrosecond)->Iterations(60);

} // namespace

BENCHMARK_MAIN();
