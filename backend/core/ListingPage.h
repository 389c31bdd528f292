#pragma once

// One page of a control listing: the rows after `since` (a row id or sequence number), at most
// `limit` of them. A listing without a limit answers the default page, so that a store grown
// large is never answered whole. Read from "?since=&limit=".

#include <cstdint>
#include <optional>
#include <string>

namespace backend {

struct ServiceCall;

struct ListingPage {
    static constexpr int64_t kDefaultLimit = 200;
    static constexpr int64_t kMaxLimit = 1000;

    int64_t since = 0;
    int64_t limit = kDefaultLimit;

    // Nothing when `since` or `limit` is given but is no number in range; `why` says which.
    static std::optional<ListingPage> fromCall(const ServiceCall& call, std::string& why);
};

} // namespace backend
