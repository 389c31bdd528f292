#pragma once

// The gallery's screens (StandInGallery.h), one builder each. A screen is a plain controller whose
// view the builder fills; what the widgets report to (their weak delegates, the call web view,
// counters) the screen keeps for as long as it lives.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIViewController.h"

namespace platform {
class UILabel;
}

namespace sim::gallery {

class GalleryScreen : public platform::UIViewController {
public:
    using Build = std::function<void(GalleryScreen& screen)>;

    static std::shared_ptr<GalleryScreen> create(std::string title, Build build);

    void viewDidLoad() override;
    // Kept for the screen's life: the widgets hold these weakly.
    void keep(std::shared_ptr<void> object) { kept_.push_back(std::move(object)); }
    std::shared_ptr<GalleryScreen> self() { return std::static_pointer_cast<GalleryScreen>(shared_from_this()); }

private:
    GalleryScreen() = default;

    Build build_;
    std::vector<std::shared_ptr<void>> kept_;
};

// A grey explanatory line, or a result line, on a screen.
std::shared_ptr<platform::UILabel> addLine(GalleryScreen& screen, const platform::CGRect& frame,
    const std::string& text);
// A red button with white text sending `action`.
void addRedButton(GalleryScreen& screen, const platform::CGRect& frame, const std::string& title,
    std::function<void()> action);

std::shared_ptr<platform::UIViewController> makeTabsScreen();
std::shared_ptr<platform::UIViewController> makeSliderScreen();
std::shared_ptr<platform::UIViewController> makeCarouselScreen();
std::shared_ptr<platform::UIViewController> makePopUpScreen();
std::shared_ptr<platform::UIViewController> makeSheetScreen();
std::shared_ptr<platform::UIViewController> makeShareAndCallScreen();
std::shared_ptr<platform::UIViewController> makeToastAndRatingScreen();

} // namespace sim::gallery
