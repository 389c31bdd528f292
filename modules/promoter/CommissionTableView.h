#pragma once

// The commission overview, titled "我的佣金": yesterday's, this month's and this month's settled
// commission, opened by the home page's and the more page's commission entries.
//
// FIXME: the figures, the bank card, the help button and the screens the rows open are not here
// yet; the screen exists with its title so the home entries open it.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UITableViewController.h"

class CommissionTableView : public platform::UITableViewController {
public:
    static std::shared_ptr<CommissionTableView> create();

    void viewDidLoad() override;

protected:
    CommissionTableView() = default;
};
