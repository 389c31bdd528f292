#pragma once

// The stand-in application's second screen: a list of rows that scrolls, refreshes when pulled
// down past its top (a new row comes in at the top) and loads more rows when pulled up past its
// end, so the page and the control API have a list to scroll and pull.

#include <memory>

namespace platform {
class UIViewController;
} // namespace platform

namespace sim {

inline constexpr char StandInListTitle[] = "列表";

std::shared_ptr<platform::UIViewController> makeStandInList();

} // namespace sim
