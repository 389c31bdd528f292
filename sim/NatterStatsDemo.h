#pragma once

// The buttons of the row "统计" of the developer application "纳特接口": each a title and the call
// it makes on the Natter library's statistics module, answering the text shown after the tap.
// The calls run in the developer application's own process, whose registration started the
// module; what they record goes up to the collector as the module's strategy says.

#include <functional>
#include <string>
#include <vector>

namespace sim {

struct NatterStatsDemoAction {
    std::string title;
    std::function<std::string()> call;
};

const std::vector<NatterStatsDemoAction>& natterStatsDemoActions();

} // namespace sim
