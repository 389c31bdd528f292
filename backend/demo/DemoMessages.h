#pragma once

// The messages and tasks of the demo data set: reject reasons, notices of every kind (old ones
// included, some for one promoter only), and delivery and pickup tasks in every state.

#include "backend/demo/DemoSeed.h"

namespace backend {

class DemoMessages {
public:
    static void seed(SQLite::Database& db, DemoWorld& world);
};

} // namespace backend
