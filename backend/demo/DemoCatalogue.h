#pragma once

// The catalogue part of the demo data set: hot goods and residents' favourites, the advertising
// slots of the home page and the activity lists with their materials, and the product street's
// five categories with their kinds and several pages of goods each, stored from DemoGoods.

#include "backend/demo/DemoSeed.h"

namespace backend {

class DemoCatalogue {
public:
    static void seed(SQLite::Database& db, DemoWorld& world);
};

} // namespace backend
