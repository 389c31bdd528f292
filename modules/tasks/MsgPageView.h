#pragma once

// The page view the message, delivery and pickup screens send each time they appear: the shared page-view record,
// fetched (which resets it), with the screen's page name and the page it is reached from.

#include <optional>
#include <string>

namespace MsgPageView {

void send(const std::optional<std::string>& currentPage, const std::optional<std::string>& previousPage);

} // namespace MsgPageView
