#pragma once

// The page's files (sim/page/), built into the program so it serves them wherever it runs.

#include <string_view>

namespace sim::PageAssets {

std::string_view indexHtml();
std::string_view phoneScript();
std::string_view drawScript();
std::string_view phoneStyle();

} // namespace sim::PageAssets
