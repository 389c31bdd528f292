#pragma once

// A screen of two or more lists side by side: a white strip of title buttons, 40 points high,
// with a red line under the selected title, over a horizontally paging area with one page per
// item. A tap on a title or a swipe that comes to rest on a page selects it. The home page opens
// it for more hot goods and more promotions.
//
//   auto slider = QHSliderTabController::create();
//   slider->setItems({ QHSliderTabController::makeItem("热销", hotList), ... });
//   slider->setNavBarTitle("热销专区");
//   navigationController()->pushViewController(slider, true);
//
// The items are shared with the caller, who sees "isloaded" turn YES at a page's first showing.
// The slider tells its pages of their appearance itself, so that each page sends its page view
// whenever a person comes to see it: the page shown hears that it appears each time it is
// selected (its first showing included) and each time the slider itself appears, and that it
// disappears when another page is selected or the slider goes; the calls stay balanced. Only the
// page shown last is a child controller, the others' views stay at their pages. An index outside
// the items selects nothing. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"

namespace platform {
class UIButton;
}

class QHSliderTabController : public platform::UIViewController, public platform::UIScrollViewDelegate {
public:
    // One page: the dictionary of "name", "controller" and "isloaded".
    struct Item {
        std::string name;
        std::shared_ptr<platform::UIViewController> controller;
        bool isloaded = false;
    };

    static constexpr platform::CGFloat titleHeight = 40;
    static constexpr platform::CGFloat buttonHeight = 35;
    static constexpr long buttonTagBase = 1122;
    static constexpr double redLineSeconds = 0.3;

    static std::shared_ptr<QHSliderTabController> create();
    static std::shared_ptr<Item> makeItem(std::string name, std::shared_ptr<platform::UIViewController> controller);

    const std::vector<std::shared_ptr<Item>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<Item>> items) { items_ = std::move(items); }
    const std::optional<std::string>& navBarTitle() const { return navBarTitle_; }
    void setNavBarTitle(std::optional<std::string> title) { navBarTitle_ = std::move(title); }

    void viewDidLoad() override;
    void initTitleView();
    void initScrollView();
    void buildUI();
    void SelectedItemIndex(int index);
    void updateHeadViewWith(int index);
    void btn_click(const std::shared_ptr<platform::UIButton>& button);
    void setScrollViewOffset(int index);
    void scrollViewDidEndDecelerating(const std::shared_ptr<platform::UIScrollView>& scrollView) override;
    bool shouldAutomaticallyForwardAppearanceMethods() const override { return false; }
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    int currentIndex() const { return currentIndex_; }
    int totalPage() const { return totalPage_; }
    const std::shared_ptr<platform::UIView>& titleView() const { return titleView_; }
    const std::shared_ptr<platform::UIScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<platform::UIView>& redLineView() const { return redLineView_; }

protected:
    QHSliderTabController() = default;

private:
    // 0 from system version 8 on (the bars no longer cover the view), 64 before.
    static platform::CGFloat topOffset();
    platform::CGFloat buttonWidth() const;
    // The page shown now: the last child.
    std::shared_ptr<platform::UIViewController> shownPage() const;

    std::shared_ptr<platform::UIView> titleView_;
    std::shared_ptr<platform::UIScrollView> scrollView_;
    std::shared_ptr<platform::UIView> redLineView_;
    int currentIndex_ = 0;
    int totalPage_ = 0;
    std::vector<std::shared_ptr<Item>> items_;
    std::optional<std::string> navBarTitle_;
};
