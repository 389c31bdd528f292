#pragma once

// The profile screen, root of the fourth tab. Its logout entry hands the logout to the
// application delegate.
//
// FIXME: the profile rows, the update check entry and the pages it opens are not here yet.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UIViewController.h"

class MineVC : public platform::UIViewController {
public:
    // +[MineVC new]
    static std::shared_ptr<MineVC> create();

    // The logout entry: -[AppDelegate fieldlarkLogout] on the running application's delegate.
    void logout();

protected:
    MineVC() = default;
};
