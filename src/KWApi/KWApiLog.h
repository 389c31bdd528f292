#pragma once

// The share side's log: each line goes to the platform's log and to "KWApi.log" in the
// application's documents folder, with the time, "-KWAPI- " and the source file and line of the
// check that wrote it. The file is opened once per process and kept open; when it has grown past
// 1 MiB it is first cut to its last 512 KiB. A file that cannot be opened leaves the line on the
// console, and the next line tries again.
//
//   KWAPI_LOG("param error: title is too long");

#include <string>
#include <string_view>

#include "platform/foundation/NSStringFormat.h"

void KWApiLogLine(std::string_view sourcePath, int line, const std::string& message);

template <class... Args>
void KWApiLog(std::string_view sourcePath, int line, std::string_view format, const Args&... args)
{
    KWApiLogLine(sourcePath, line, platform::NSString::stringWithFormat(format, args...));
}

#define KWAPI_LOG(...) KWApiLog(__FILE__, __LINE__, __VA_ARGS__)

// Sizes of the trimming step.
inline constexpr long long kKWApiLogMaxBytes = 1048576;
inline constexpr long long kKWApiLogKeptBytes = 524288;
