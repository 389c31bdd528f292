#pragma once

// A record of one call of an interface the application monitors, handed to
// `STANTO::reportAppMonitorStat`. A sampling rate of 0 is reported as 1.

#include <cstdint>
#include <optional>
#include <string>

struct STANTOAppMonitorStat {
    std::optional<std::string> interface;
    std::uint32_t requestPackageSize = 0;
    std::uint32_t responsePackageSize = 0;
    std::uint64_t consumedMilliseconds = 0;
    std::int32_t returnCode = 0;
    std::int32_t resultType = 0;
    std::uint32_t sampling = 0;
};
