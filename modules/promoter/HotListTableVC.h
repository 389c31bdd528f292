#pragma once

// The hot goods list, one of the two tabs of "热销专区": the goods the home page has loaded (type 1,
// the hot goods, or 2, the residents' favourites), two to a row. It holds the home page's own list,
// not a copy, so it always shows what the home page last loaded.
//
// FIXME: the rows, the page view and the taps are not here yet; the screen keeps the list and
// the type it is made with.
//
// Main thread only.

#include <memory>
#include <vector>

#include "platform/uikit/UITableViewController.h"

class HotModel;

// A list of goods shared between the home page, which fills it, and the lists that show it.
using HotModelList = std::vector<std::shared_ptr<HotModel>>;

class HotListTableVC : public platform::UITableViewController {
public:
    // -[HotListTableVC initWithArray:type:]
    static std::shared_ptr<HotListTableVC> create(std::shared_ptr<HotModelList> array, long type);

    const std::shared_ptr<HotModelList>& dataArray() const { return dataArray_; }
    long type() const { return type_; }

protected:
    HotListTableVC() = default;

private:
    std::shared_ptr<HotModelList> dataArray_;
    long type_ = 0;
};
