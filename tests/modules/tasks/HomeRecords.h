#pragma once

// The page views and clicks the home screens handed to the analytics library in the current
// application process, as plain values: the one place the home screens' tests read them.

#include <optional>
#include <string>
#include <vector>

#include "QHMA/QHMA.h"
#include "QHMA/QHMAClObject.h"
#include "QHMA/QHMAPVObject.h"

namespace fieldlark::test {

struct HomeClick {
    std::string id;
    std::string curPage;
    std::string toPage;
};

struct HomePageView {
    std::string current;
    std::string previous;
};

inline std::vector<HomeClick> homeClicks()
{
    std::vector<HomeClick> clicks;
    for (const auto& click : QHMA::pendingClicks())
        clicks.push_back({ click->clstagID.value_or(""), click->currentPageUrl.value_or(""), click->clstagDirectionUrl.value_or("") });
    return clicks;
}

inline std::vector<HomePageView> homePageViews()
{
    std::vector<HomePageView> views;
    for (const auto& view : QHMA::pendingPageViews())
        views.push_back({ view->currentPageUrl.value_or(""), view->previousPageUrl.value_or("") });
    return views;
}

} // namespace fieldlark::test
