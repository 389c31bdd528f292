#pragma once

// The customers overview, titled "我的客户": the customers the promoter brought in this week, this
// month and in all, opened by the home page's and the more page's customer entries.
//
// FIXME: the counts, the experience page and the customer lists are not here yet; the screen
// exists with its title so the home entries open it.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UITableViewController.h"

class ClientTableVC : public platform::UITableViewController {
public:
    static std::shared_ptr<ClientTableVC> create();

    void viewDidLoad() override;

protected:
    ClientTableVC() = default;
};
