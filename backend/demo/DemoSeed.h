#pragma once

// The demo data set: a few promoters with their accounts (the main one is `demo_promoter` /
// `fieldlark123`), an account without the promoter role (`plain_user` / `fieldlark123`), their
// customers, contracts, commission lines and settled months, the goods catalogue, activity slots,
// notices of every kind and delivery and pickup tasks. Every time in it is placed relative to the
// server clock at seeding, so "this week", "this month" and "yesterday" always have content; the
// content itself is fixed (a seeded random generator drawn the same way at any clock), so two
// seedings on the same day agree.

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
    // An instant in [begin, end) (`begin` when the span is empty). It is drawn as a fraction of
    // the span, so the generator moves on by the same draws whatever the clock read at seeding,
    // and every amount seeded after it comes out the same: two seedings on one day show the same
    // figures.
    int64_t instantIn(int64_t begin, int64_t end)
    {
        constexpr int64_t kSteps = 1 << 20;
        const int64_t step = uniform(0, kSteps - 1);
        return end <= begin ? begin : begin + (end - begin) * step / kSteps;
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
