#pragma once

// The page views and clicks the home screens handed to the analytics library in the current
// application process, read back from the library's store as plain values: the one place the
// home screens' tests read them.

#include <optional>
#include <string>
#include <vector>

#include "tests/QHMA/QHMATestSupport.h"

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
    qhmaDrain();
    std::vector<HomeClick> clicks;
    for (const auto& row : qhmaStoredRows())
        if (qhmaText(row.data, "typ") == "cl")
            clicks.push_back({ qhmaText(row.data, "cls"), qhmaText(row.data, "ctp"), qhmaText(row.data, "tar") });
    return clicks;
}

inline std::vector<HomePageView> homePageViews()
{
    qhmaDrain();
    std::vector<HomePageView> views;
    for (const auto& row : qhmaStoredRows())
        if (qhmaText(row.data, "typ") == "pv")
            views.push_back({ qhmaText(row.data, "ctp"), qhmaText(row.data, "ref") });
    return views;
}

} // namespace fieldlark::test
