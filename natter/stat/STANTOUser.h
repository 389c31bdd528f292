#pragma once

// The statistics module's one user row: the device id it was first recorded under, its user type
// (0 on the day of the first record, 1 on a later day, with 2 added once the application's version
// changed), the version last seen and the second of the record's creation or its last type change.

#include <cstdint>
#include <string>

struct STANTOUser {
    std::string uid;
    std::int32_t userType = 0;
    std::string appVer;
    std::uint32_t tagTime = 0;

    bool operator==(const STANTOUser&) const = default;
};
