#pragma once

// One row of the statistics store's events table.

#include <cstdint>
#include <string>

struct STANTOStoreEvent {
    std::uint32_t eventId = 0;
    std::string content;
    std::uint32_t status = 0;
    std::uint32_t sendCount = 0;
    std::uint32_t ts = 0;
};
