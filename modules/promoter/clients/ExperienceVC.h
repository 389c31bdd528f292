#pragma once

// The selling tips for the rural outlet, titled "经验": a white sheet in a scroll view with the
// handbook's title and its three sections (the aim, eleven tips, a closing note), each text as
// high as it needs.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UIViewController.h"

namespace platform {
class UIScrollView;
class UIView;
} // namespace platform

class ExperienceVC : public platform::UIViewController {
public:
    static std::shared_ptr<ExperienceVC> create();

    void addBackgroundView();
    void addContentView();

    const std::shared_ptr<platform::UIScrollView>& backgroundSV() const { return backgroundSV_; }
    const std::shared_ptr<platform::UIView>& contentView() const { return contentView_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

protected:
    ExperienceVC() = default;

private:
    std::shared_ptr<platform::UIScrollView> backgroundSV_;
    std::shared_ptr<platform::UIView> contentView_;
};
