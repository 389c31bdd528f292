#pragma once

// The paging of a list screen (the unsettled orders of a fee type, the fee lines of a settlement
// sheet, a kind's goods on the product street, the customers of a period): which page to ask for,
// and what a reply may change.
//
// Every request carries a ticket. A first page (the pull-down, or a new choice of what the list
// shows) renews the list's generation; a reply of an older generation is stale and changes no
// rows, counters or footer. A reply ends its refresh control (the header for first pages, the
// footer for next pages) only when no newer request of that control runs, so a late reply never
// stops the animation of the request the person is waiting for.
//
// Three reply formats. A gateway page counts only when it is an envelope with `code` 0 whose `data`
// text holds an object whose `data` is an array of objects; `pageUtil.totalPage` (number or
// numeric text, 0 to 2^31 - 1) updates the page count, and the footer hides once the page just
// loaded is the last; pages count from 1. A customer page is the same envelope whose decoded
// object holds a `data` object with the array under `list` (elements that are not objects are
// skipped) and the counts under `page`: `totalPage` as above, and `totalRow`, the size of the
// whole list, handed back with the page. A data-array page is an envelope with `code` 0 whose
// `data` is the array itself (elements that are not objects are skipped); pages count from 0, and
// only a page without items is the last. Anything else (no reply at all, a refusal, an unreadable
// payload) changes nothing and takes the page counter back, so the next pull-up asks for the same
// page again.
//
//   const auto ticket = _pager.beginFirstPage();
//   ... send page ticket.page, and in the completion:
//   const auto outcome = _pager.finish(ticket, reply);
//
// A list that starts over with something else to show (another period, another fee type) begins
// with `beginFirstPageOfNewList`: until its first page comes, a pull-up asks for that first page,
// never for the page after the one the old list had reached.
//
// Main thread only; plain state, no callbacks.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/libs/MTLJSONAdapter.h"

namespace platform {
class UIScrollView;
} // namespace platform

class CommissionPager {
public:
    enum class Kind { FirstPage, NextPage };
    enum class Format { GatewayPage, CustomerPage, DataArray };

    explicit CommissionPager(Format format = Format::GatewayPage)
        : format_(format)
    {
    }

    struct Ticket {
        Kind kind = Kind::FirstPage;
        long page = 1;
        long previousPage = 0;
        std::uint64_t generation = 0;
        std::uint64_t serial = 0; // among the requests of the same refresh control
    };

    struct Outcome {
        // The reply is older than the list: it changes nothing.
        bool stale = false;
        // The ticket's refresh control may stop (no newer request of it runs).
        bool endRefresh = false;
        // The page was read: its items replace (first page) or extend (next page) the rows.
        bool accepted = false;
        bool replace = false;
        std::vector<nlohmann::json> items;
        // The footer's new hidden state, when the reply decides it.
        std::optional<bool> footerHidden;
        // The size of the whole list, when the page says it (customer pages).
        std::optional<long> totalRow;
    };

    Ticket beginFirstPage();
    Ticket beginFirstPageOfNewList();
    Ticket beginNextPage();
    Outcome finish(const Ticket& ticket, const std::optional<nlohmann::json>& reply);
    // Ends the ticket's refresh control when the outcome allows it and applies the footer's new
    // state to the list.
    static void applyToRefreshControls(const std::shared_ptr<platform::UIScrollView>& list, const Ticket& ticket,
        const Outcome& outcome);
    // `finish`, then the refresh controls, then the rows: the page's models replace (first page)
    // or extend (next page) `rows`. True when the rows changed and the list wants reloading.
    template <class Model>
    bool finishInto(const Ticket& ticket, const std::optional<nlohmann::json>& reply,
        const std::shared_ptr<platform::UIScrollView>& list, std::vector<std::shared_ptr<Model>>& rows)
    {
        const auto outcome = finish(ticket, reply);
        applyToRefreshControls(list, ticket, outcome);
        if (!outcome.accepted)
            return false;
        if (outcome.replace)
            rows.clear();
        for (const auto& item : outcome.items)
            if (auto model = platform::MTLJSONAdapter::modelOfClass<Model>(item))
                rows.push_back(std::move(model));
        return true;
    }

    long currentPage() const { return currentPage_; }
    // How many page requests have begun and not finished.
    long pendingPages() const { return pendingPages_; }
    long totalPage() const { return totalPage_; }

private:
    Format format_ = Format::GatewayPage;
    long currentPage_ = 0;
    long totalPage_ = 0;
    long pendingPages_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t headerSerial_ = 0;
    std::uint64_t footerSerial_ = 0;
};
