#pragma once

// What the retailer's pages show, as body markup under their heading: a good's page and its order
// form from the demo catalogue, the promoter's credit, wallet, recharge and order pages, and the
// activity pages of the home page's tiles and banners. Every text from the catalogue or the
// database is escaped here. The figures of the finance pages are the demo promoter's: fixed for an
// account, with dates counted back from `nowMs`.

#include "backend/demo/DemoGoods.h"

#include <cstdint>
#include <optional>
#include <string>

namespace backend {

namespace RetailerContent {

// Who a signed-in page is for.
struct Reader {
    int64_t accountId = 0;
    std::string displayName;
    std::optional<std::string> cooperationName; // the promoter's cooperation point, when a promoter
};

// `pictureBase` is where pictures are served ("http://host"); `orderLink` and `submitLink` are
// the addresses of the page's one way on.
std::string itemBody(const DemoGoods::Good& good, const Reader& reader, const std::string& pictureBase,
    const std::string& orderLink);
std::string orderBody(const DemoGoods::Good& good, const std::optional<Reader>& reader, const std::string& pictureBase,
    const std::string& submitLink);
std::string submittedBody(const DemoGoods::Good& good, const std::optional<Reader>& reader, int64_t nowMs);
std::string creditBody(const Reader& reader);
std::string walletBody(const Reader& reader, int64_t nowMs);
std::string rechargeBody(const Reader& reader);
std::string ordersBody(const Reader& reader, int64_t nowMs);
// The activity page of a slot's material; null when the slot has no such material.
std::optional<std::string> activityBody(int64_t slotId, size_t index, const std::string& pictureBase);
// The title of that activity page ("年货节 满199减100").
std::optional<std::string> activityTitle(int64_t slotId, size_t index);

} // namespace RetailerContent
} // namespace backend
