#pragma once

// The activity list, one of the two tabs of "活动专区": the activities of ten advertising slots,
// type 1 ("特价") or 2 ("品牌").
//
// FIXME: the slots' request, the rows, the refresh and the taps are not here yet; the screen keeps
// the type it is made with.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UITableViewController.h"

class ActListTableVC : public platform::UITableViewController {
public:
    // -[ActListTableVC initWithTableType:]
    static std::shared_ptr<ActListTableVC> create(long tableType);

    long tableType() const { return tableType_; }

protected:
    ActListTableVC() = default;

private:
    long tableType_ = 0;
};
