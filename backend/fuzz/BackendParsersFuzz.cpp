// libFuzzer target for the parsers that read what clients send before any service looks at it:
// form bodies and query strings, percent escapes, integers, Base64 tickets, push lines and crash
// report bodies. Each must answer a value or an error for any bytes, never crash, hang or read
// out of bounds; the checks below add the properties that must hold whatever the input.
//
//   cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DFIELDLARK_FUZZ=ON -DFIELDLARK_TESTS=OFF
//   cmake --build build/fuzz --target backend_parsers_fuzz && build/fuzz/backend/backend_parsers_fuzz

#include "backend/core/FormDecoding.h"
#include "backend/fieldtools/CrashReportParser.h"
#include "backend/push/PushLineParser.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace backend;
    const std::string input(reinterpret_cast<const char*>(data), size);

    const auto form = FormDecoding::parseForm(input);
    if (form.form) {
        require(form.form->order.size() <= FormDecoding::kMaxFormFields);
        for (const auto& [key, value] : form.form->fields)
            require(!key.empty() && FormDecoding::isValidUtf8(key) && FormDecoding::isValidUtf8(value));
    }

    for (auto plus : { FormDecoding::PlusAsSpace::No, FormDecoding::PlusAsSpace::Yes }) {
        if (auto decoded = FormDecoding::percentDecode(input, plus))
            require(decoded->size() <= input.size());
    }
    const auto again = FormDecoding::percentDecode(FormDecoding::percentEncode(input), FormDecoding::PlusAsSpace::No);
    require(again && *again == input);
    require(FormDecoding::isValidUtf8(FormDecoding::sanitizeUtf8(input)));
    (void)FormDecoding::parseInteger(input);

    if (auto bytes = FormDecoding::base64UrlDecode(input))
        require(FormDecoding::base64UrlDecode(FormDecoding::base64UrlEncode(*bytes)) == bytes);

    const PushLine line = PushLineParser::parse(input);
    require(line.kind != PushLine::Kind::Invalid || !line.reason.empty());

    const CrashReport report = CrashReportParser::parse(input);
    require(report.fields.size() + report.missing.size() == CrashReportParser::knownKeys().size());
    return 0;
}
