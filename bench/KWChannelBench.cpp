// The KW message channel's reading against the one decode it cannot avoid.
//  - BM_ChannelRequestOverPropertyList: unarchiving a 10 MiB channel request (one image message)
//    as the channel reads an incoming item, with its allow-list of classes and its class
//    substitution, against `NSPropertyListSerialization` reading the same bytes. Paired
//    (PairedTiming.h): `ratio` = channel / property list, medians. The channel walks the archive
//    once and copies the image data once, so the ratio stays under 1.5; a second pass over the
//    archive, or the data copied through an intermediate value more than once, would show here.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/PairedTiming.h"
#include "counterparts/orchard/OrchardChannelForms.h"
#include "platform/device/NSPropertyListSerialization.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiReq.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzMessageObjects.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzMessageParse.h"

namespace {

using fieldlark::bench::BenchClock;
using fieldlark::bench::microsecondsSince;

void BM_ChannelRequestOverPropertyList(benchmark::State& state)
{
    std::string image(10u << 20, '\0');
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 131) >> 3);
    const auto bytes = counterparts::orchard::channelArchive(
        counterparts::orchard::channelRequest(1, "1104000001", { counterparts::orchard::imageMessage(image, 0) }));
    if (!bytes) {
        state.SkipWithError("no archive");
        return;
    }
    const auto channel = [&] {
        const auto start = BenchClock::now();
        const auto object = ZodoruzMessageParse::unarchivedChannelObject(*bytes);
        const double took = microsecondsSince(start);
        const auto request = std::dynamic_pointer_cast<ZodoruzApiReq>(object);
        if (!request || request->arrMessage.size() != 1)
            return -1.0;
        const auto message = std::dynamic_pointer_cast<ZodoruzImageMessageObjV1>(request->arrMessage[0]);
        return message && message->dataImage && message->dataImage->size() == image.size() ? took : -1.0;
    };
    const auto propertyList = [&] {
        const auto start = BenchClock::now();
        const auto list = platform::NSPropertyListSerialization::propertyListWithData(*bytes);
        const double took = microsecondsSince(start);
        return list.hasValue() ? took : -1.0;
    };
    fieldlark::bench::runPaired(state, channel, propertyList);
}
BENCHMARK(BM_ChannelRequestOverPropertyList)->Unit(benchmark::kMicrosecond)->Iterations(40);

} // namespace

BENCHMARK_MAIN();
