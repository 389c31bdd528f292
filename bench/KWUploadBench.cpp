// The web share's image upload against bare libcurl.
//  - BM_KWOpenUploadOverBareCurl: `KWOpenUpload` posting a 5 MiB GIF (sent unchanged) to the KW
//    fusion host of fieldlark-backend in-process, from `postUploadImage` until the delegate has the
//    decoded reply on the main run loop, against bare libcurl posting the same multipart body to
//    the same address (one reused handle) and parsing the reply. Paired (PairedTiming.h): `ratio`
//    = KWOpenUpload / bare curl, medians; `post_us` is the median of `postUploadImage` itself (the
//    form packed, the transfer started), the part of `platform_us` that bare curl has no share in.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/BareCurl.h"
#include "bench/BenchBackend.h"
#include "bench/PairedTiming.h"
#include "platform/device/Device.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"
#include "platform/net/NetworkHostMap.h"
#include "src/KWApi/KWOpenUpload.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"

namespace {

using fieldlark::bench::BenchClock;
using fieldlark::bench::microsecondsSince;

constexpr std::size_t kImageBytes = 5 * 1024 * 1024;

class LastResult : public KWOpenUploadDelegate {
public:
    std::optional<nlohmann::json> result;
    void onKWOpenUploadResult(const nlohmann::json& value) override { result = value; }
};

bool isAccepted(const nlohmann::json& reply)
{
    const auto code = reply.is_object() ? reply.find("retcode") : reply.end();
    return code != reply.end() && code->is_number() && *code == 0;
}

std::string gif()
{
    std::string bytes = "GIF89a";
    bytes.reserve(kImageBytes);
    unsigned state = 12345;
    while (bytes.size() < kImageBytes) {
        state = state * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(state >> 16));
    }
    return bytes;
}

void BM_KWOpenUploadOverBareCurl(benchmark::State& state)
{
    fieldlark::bench::BenchBackend backend("kwupload-bench");
    if (!backend.start()) {
        state.SkipWithError("the back-end did not start");
        return;
    }
    const auto& server = backend.server();
    const auto& folder = backend.folder();
    platform::RunLoop::main().bindToCurrentThread();
    platform::NetworkHostMap::shared().mapHost(TCOSDKEndpoints::kFusionHost, 80, server.ports().kwOpen);
    platform::NetworkHostMap::shared().mapHost(TCOSDKEndpoints::kStatsHost, 80, server.ports().kwOpen);
    platform::Device::setCurrent(platform::Device::create(folder / "device").value());
    const auto context = platform::ApplicationContext::create(folder / "app",
        platform::NSBundle::create({ { "CFBundleIdentifier", "com.test.fieldlarkmgr" } }))
                             .value();
    {
        platform::ApplicationContext::Scope scope(context);
        const std::string image = gif();
        const auto upload = KWOpenUpload::instance();
        const auto delegate = std::make_shared<LastResult>();
        upload->setAppId(std::string("1104862731"));
        upload->setOpenId(std::string("OPENID"));
        upload->setAccessToken(std::string("TOKEN"));
        upload->setUploadDelegate(delegate);
        upload->setUploadDict(nlohmann::json { { "upload_opts", "1" } });

        std::string body;
        std::vector<double> postTimes;
        auto viaUpload = [&]() -> double {
            delegate->result.reset();
            upload->setUploadImageData(image);
            const auto start = BenchClock::now();
            upload->postUploadImage();
            postTimes.push_back(microsecondsSince(start));
            if (!platform::RunLoop::main().runUntil([&] { return delegate->result.has_value(); }, 30))
                return -1;
            const auto elapsed = microsecondsSince(start);
            if (body.empty())
                body = upload->packPostBody(upload->prePareParams());
            // A failure result carries its code as a text: only the reply's number 0 is a success.
            const auto& data = (*delegate->result)["data"];
            return isAccepted(data) ? elapsed : -1;
        };
        if (viaUpload() < 0) {
            state.SkipWithError("the upload failed");
            return;
        }
        fieldlark::bench::BareCurl curl(std::string("http://127.0.0.1:") + std::to_string(server.ports().kwOpen)
                + "/cgi-bin/qconn_share/upload_share_image",
            body,
            { std::string("Host: ") + TCOSDKEndpoints::kFusionHost,
                std::string("Content-Type: multipart/form-data; boundary=") + kKWOpenUploadBoundary });
        auto viaCurl = [&]() -> double {
            const auto start = BenchClock::now();
            if (curl.perform() < 0)
                return -1;
            if (!isAccepted(nlohmann::json::parse(curl.reply(), nullptr, false)))
                return -1;
            return microsecondsSince(start);
        };
        fieldlark::bench::runPaired(state, viaUpload, viaCurl);
        // The library's own share of `platform_us`: packing the form and handing it to the loader,
        // which bare curl, given the body ready-made, never does.
        state.counters["post_us"] = fieldlark::bench::medianOf(std::move(postTimes));
    }
    context->end();
    platform::Device::setCurrent(nullptr);
    platform::NetworkHostMap::shared().unmapHost(TCOSDKEndpoints::kFusionHost, 80);
    platform::NetworkHostMap::shared().unmapHost(TCOSDKEndpoints::kStatsHost, 80);
}
BENCHMARK(BM_KWOpenUploadOverBareCurl)->Iterations(40)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
