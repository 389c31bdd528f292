#pragma once

// What the retailer sells through the promoters: hot goods, the advertising slots with their
// materials, and the product street's categories and goods. Addresses are stored as paths and
// answered as full addresses under `base`.

#include "backend/core/BackendError.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace backend {

class Database;

class CatalogueStore {
public:
    explicit CatalogueStore(std::shared_ptr<Database> db)
        : db_(std::move(db))
    {
    }

    // {"rexiao": [...], "cunmin": [...]}
    BackendResult<nlohmann::json> hotGoods(const std::string& base) const;
    // One object per known slot, in the order asked; unknown slots are left out.
    BackendResult<nlohmann::json> activities(const std::vector<int64_t>& slotIds, const std::string& base) const;
    BackendResult<nlohmann::json> streetCategories(const std::string& base) const;
    // Goods whose categories are in the given comma-separated lists (an empty list admits all),
    // page `begin` (0-based) of `size`.
    BackendResult<nlohmann::json> streetGoods(const std::string& cid1s, const std::string& cid2s,
        const std::string& cid3s, int64_t begin, int64_t size, const std::string& base) const;

private:
    std::shared_ptr<Database> db_;
};

} // namespace backend
