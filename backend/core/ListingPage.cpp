/*
 * Reads the since and limit query parameters into a ListingPage. A parameter that is absent keeps
 * its default, and one that is present but invalid refuses the call with a reason in why.
 */
#include "backend/core/ListingPage.h"

#include "backend/core/FormDecoding.h"
#include "backend/core/ServiceHost.h"

#include <httplib.h>

namespace backend {

std::optional<ListingPage> ListingPage::fromCall(const ServiceCall& call, std::string& why)
{
    ListingPage page;
    if (call.request.has_param("since")) {
        const auto since = FormDecoding::parseInteger(call.request.get_param_value("since"));
        if (!since || *since < 0) {
            why = "since must be a sequence number";
            return std::nullopt;
        }
        page.since = *since;
    }
    if (call.request.has_param("limit")) {
        const auto limit = FormDecoding::parseInteger(call.request.get_param_value("limit"));
        // Example: limit=0 or limit=1001 is refused; an absent limit stays at the default of 200.
        if (!limit || *limit < 1 || *limit > kMaxLimit) {
            why = "limit must be a number from 1 to " + std::to_string(kMaxLimit);
            return std::nullopt;
        }
        page.limit = *limit;
    }
    return page;
}

} // namespace backend
