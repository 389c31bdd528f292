#pragma once

// The demo data set: a few promoters with their accounts (the main one is `demo_promoter` /
// `fieldlark123`), an account without the promoter role (`plain_user` / `fieldlark123`), their
// customers, contracts, commission lines and settled months, the goods catalogue, activity slots,
// notices of every kind and delivery and pickup tasks. Every time in it is placed relative to the
// server clock at seeding, so "this week", "this month" and "yesterday" always have content; the
// content itself is fixed (a seeded random generator), so two seedings at the same clock agree.

#include "backend/core/BackendError.h"
#include "backend/core/Database.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace backend {

// What the parts of the seed share.
struct DemoWorld {
    struct PromoterRef {
        int64_t accountId = 0;
        std::string stationCode;
        // How many settled months this promoter has (the main one reaches back to April 2015).
        int settledMonths = 6;
        int scale = 1; // relative amount of activity
    };

    int64_t nowMs = 0;
    std::vector<PromoterRef> promoters;
    std::mt19937 rng { 20150401 };

    int64_t uniform(int64_t low, int64_t high) // inclusive
    {
        return std::uniform_int_distribution<int64_t>(low, high)(rng);
    }
    template <typename T>
    const T& pick(const std::vector<T>& items)
    {
        return items[static_cast<size_t>(uniform(0, static_cast<int64_t>(items.size()) - 1))];
    }
};

inline constexpr const char* kDemoPassword = "fieldlark123";

class DemoSeed {
public:
    // Fills an empty database (call after `Database::wipe`).
    static BackendResult<Done> seed(Database& db, int64_t nowMs);
    static std::string md5Hex(const std::string& text);

private:
    static void seedPeople(SQLite::Database& db, DemoWorld& world);
};

} // namespace backend
