#pragma once

// The commission part of the demo data set: this month's unsettled fee lines (some of them
// yesterday), and for each past month the settlement sheets with their fee items and lines.

#include "backend/demo/DemoSeed.h"

namespace backend {

class DemoCommission {
public:
    static void seed(SQLite::Database& db, DemoWorld& world);
};

} // namespace backend
