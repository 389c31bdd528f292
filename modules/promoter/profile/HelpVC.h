#pragma once

// The commission help page, titled "帮助": one white panel stating how a promoter's commission
// is counted. It makes no request and holds no state. Main thread only.

#include <memory>

#include "platform/uikit/UIViewController.h"

class HelpVC : public platform::UIViewController {
public:
    static std::shared_ptr<HelpVC> create();

    void addContentView();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

protected:
    HelpVC() = default;
};
