/*
 * Numbers page requests and checks their replies. Each begin call returns a Ticket that records
 * the page asked for, the page to fall back to, a generation and a per-control serial. finish
 * parses the reply in one of three service formats and, if a newer first page has started, marks
 * it stale. On failure it rolls the page counter back, and on success it reports items, whether to
 * replace or append, and footer visibility. applyToRefreshControls then stops the matching
 * spinner, but only for the latest request of its kind.
 */
#include "modules/promoter/shared/CommissionPager.h"

#include <cstdint>

#include "Common/categories/YRSafeCategory.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "platform/libs/UIScrollViewMJRefresh.h"

namespace {

// A count of the page block (number or numeric text), when it is one a list can have.
std::optional<long> commissionPageCount(const nlohmann::json& block, const char* key)
{
    // The value is read as text and then parsed, so a value of "3" yields 3.
    const auto text = YRSafeCategory::stringForKeySafe(block, key);
    if (!text)
        return std::nullopt;
    const long long count = YRSafeCategory::longLongValueSafe(*text);
    // Values outside 0 to INT32_MAX are treated as absent; "-1" gives nullopt.
    if (count < 0 || count > INT32_MAX)
        return std::nullopt;
    return static_cast<long>(count);
}

// The objects of a list, in order; whatever else it holds is skipped.
std::vector<nlohmann::json> commissionPageObjects(const nlohmann::json& list)
{
    // Lenient filter: [{a}, 5, {b}] gives two items.
    std::vector<nlohmann::json> items;
    for (const auto& item : list)
        if (item.is_object())
            items.push_back(item);
    return items;
}

// The page's items, when the reply is a readable page.
std::optional<std::vector<nlohmann::json>> commissionPageItems(const std::optional<nlohmann::json>& reply,
    std::optional<long>& totalPage)
{
    if (!HVKReplyEnvelope::isSuccess(reply))
        return std::nullopt;
    const auto payload = HVKReplyEnvelope::gatewayPayload(reply);
    if (!payload || !payload->is_object())
        return std::nullopt;
    const auto list = payload->find("data");
    if (list == payload->end() || !list->is_array())
        return std::nullopt;
    // Unlike the other two formats, a single non-object item rejects the whole page.
    std::vector<nlohmann::json> items;
    for (const auto& item : *list) {
        // A list with anything but objects in it is not a page of this service.
        if (!item.is_object())
            return std::nullopt;
        items.push_back(item);
    }
    // Without pageUtil, totalPage stays unset and the footer is left as it is.
    if (const auto pageUtil = YRSafeCategory::dictionaryForKeySafe(*payload, "pageUtil"))
        totalPage = commissionPageCount(*pageUtil, "totalPage");
    return items;
}

// A customer-service page: the decoded `data` text's `data.list`, its objects in order, with the
// counts of `data.page`.
std::optional<std::vector<nlohmann::json>> customerPageItems(const std::optional<nlohmann::json>& reply,
    std::optional<long>& totalPage, std::optional<long>& totalRow)
{
    if (!HVKReplyEnvelope::isSuccess(reply))
        return std::nullopt;
    const auto payload = HVKReplyEnvelope::gatewayPayload(reply);
    if (!payload || !payload->is_object())
        return std::nullopt;
    const auto inner = YRSafeCategory::dictionaryForKeySafe(*payload, "data");
    if (!inner)
        return std::nullopt;
    const auto list = YRSafeCategory::arrayForKeySafe(*inner, "list");
    if (!list)
        return std::nullopt;
    auto items = commissionPageObjects(*list);
    // Both counts are left unset when the page block is missing.
    if (const auto page = YRSafeCategory::dictionaryForKeySafe(*inner, "page")) {
        totalPage = commissionPageCount(*page, "totalPage");
        totalRow = commissionPageCount(*page, "totalRow");
    }
    return items;
}

// A delivery-service page: the envelope's `data` array, its objects in order.
std::optional<std::vector<nlohmann::json>> dataArrayPageItems(const std::optional<nlohmann::json>& reply)
{
    if (!HVKReplyEnvelope::isSuccess(reply))
        return std::nullopt;
    const auto list = YRSafeCategory::arrayForKeySafe(*reply, "data");
    if (!list)
        return std::nullopt;
    return commissionPageObjects(*list);
}

} // namespace

CommissionPager::Ticket CommissionPager::beginFirstPage()
{
    // DataArray pages count from 0; the other two formats count from 1.
    const long first = format_ == Format::DataArray ? 0 : 1;
    // Each first page starts a new generation, which makes replies to every earlier ticket, first
    // or next, stale.
    Ticket ticket { Kind::FirstPage, first, currentPage_, ++generation_, ++headerSerial_ };
    currentPage_ = first;
    ++pendingPages_;
    return ticket;
}

CommissionPager::Ticket CommissionPager::beginFirstPageOfNewList()
{
    auto ticket = beginFirstPage();
    // Nothing of the new list is loaded yet: a failed first page leaves the counter before it.
    ticket.previousPage = ticket.page - 1;
    totalPage_ = 0;
    return ticket;
}

CommissionPager::Ticket CommissionPager::beginNextPage()
{
    // A next page keeps the generation. For example, with currentPage_ at 2 the ticket asks for
    // page 3 and falls back to 2.
    Ticket ticket { Kind::NextPage, currentPage_ + 1, currentPage_, generation_, ++footerSerial_ };
    currentPage_ = ticket.page;
    ++pendingPages_;
    return ticket;
}

CommissionPager::Outcome CommissionPager::finish(const Ticket& ticket, const std::optional<nlohmann::json>& reply)
{
    Outcome outcome;
    // The pending count never goes below zero, even for a finish without a matching begin.
    if (pendingPages_ > 0)
        --pendingPages_;
    // When two requests of one kind overlap, only the later one ends its spinner, so an earlier
    // reply does not stop it early.
    outcome.endRefresh = ticket.serial == (ticket.kind == Kind::FirstPage ? headerSerial_ : footerSerial_);
    // A stale reply changes nothing, not even the page counter, which now belongs to the newer
    // first page.
    if (ticket.generation != generation_) {
        outcome.stale = true;
        return outcome;
    }
    std::optional<long> totalPage;
    std::optional<long> totalRow;
    std::optional<std::vector<nlohmann::json>> items;
    switch (format_) {
    case Format::GatewayPage:
        items = commissionPageItems(reply, totalPage);
        break;
    case Format::CustomerPage:
        items = customerPageItems(reply, totalPage, totalRow);
        break;
    case Format::DataArray:
        items = dataArrayPageItems(reply);
        break;
    }
    if (!items) {
        // Rolls back only if no later request has moved the counter: a failed page 3 returns it to
        // 2, but if a newer next page already set 4, it stays at 4.
        if (currentPage_ == ticket.page)
            currentPage_ = ticket.previousPage;
        return outcome;
    }
    outcome.accepted = true;
    outcome.replace = ticket.kind == Kind::FirstPage;
    outcome.items = std::move(*items);
    outcome.totalRow = totalRow;
    // An unset footerHidden means the footer is left alone; a first page always shows it again.
    if (ticket.kind == Kind::FirstPage)
        outcome.footerHidden = false;
    if (format_ == Format::DataArray)
        outcome.footerHidden = outcome.items.empty();
    if (totalPage) {
        totalPage_ = *totalPage;
        // Reaching the last page hides the footer; for example, totalPage 3 on page 3.
        if (totalPage_ == ticket.page)
            outcome.footerHidden = true;
    }
    return outcome;
}

void CommissionPager::applyToRefreshControls(const std::shared_ptr<platform::UIScrollView>& list, const Ticket& ticket,
    const Outcome& outcome)
{
    namespace refresh = platform::UIScrollViewMJRefresh;
    // The spinner stopped matches the ticket's kind: the header for a first page, the footer for a
    // next page.
    if (outcome.endRefresh) {
        if (ticket.kind == Kind::FirstPage)
            refresh::headerEndRefreshing(list);
        else
            refresh::footerEndRefreshing(list);
    }
    if (outcome.footerHidden)
        refresh::setFooterHidden(list, *outcome.footerHidden);
}
