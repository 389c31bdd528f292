/*
 * Runs the slider screen. viewDidLoad builds the title strip and the paging scroll view; buildUI
 * then adds one title button per item, the separators and the red line, and selects item 0. Every
 * selection goes through SelectedItemIndex, whether it comes from a button's tag or from where a
 * swipe comes to rest. SelectedItemIndex recolours the titles, moves the red line and the offset,
 * and swaps in the chosen page as the child it adds. Automatic appearance forwarding is off, so
 * the appearance overrides pass the slider's own appearance on to that page.
 */
#include "Common/widgets/QHSliderTabController.h"

#include <cmath>

#include "platform/foundation/UIDevice.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"

namespace {

platform::UIColor sliderRed() { return platform::UIColor::rgb255(232, 76, 61); }

platform::UIColor sliderThinLineGrey() { return platform::UIColor::rgb255(221, 221, 221); }

bool sliderSystemIsEightOrLater() { return platform::UIDevice::currentDevice().systemVersionIsAtLeast(8); }

platform::CGSize sliderScreenSize() { return platform::UIScreen::mainScreen().bounds().size; }

} // namespace

std::shared_ptr<QHSliderTabController> QHSliderTabController::create()
{
    std::shared_ptr<QHSliderTabController> controller(new QHSliderTabController());
    // The constructor is protected, so the object is made with new rather than make_shared.
    controller->initWithNibName({}, nullptr);
    return controller;
}

std::shared_ptr<QHSliderTabController::Item> QHSliderTabController::makeItem(std::string name,
    std::shared_ptr<platform::UIViewController> controller)
{
    return std::make_shared<Item>(Item { std::move(name), std::move(controller), false });
}

platform::CGFloat QHSliderTabController::topOffset() { return sliderSystemIsEightOrLater() ? 0 : 64; }

platform::CGFloat QHSliderTabController::buttonWidth() const
{
    // Each title gets an equal share of the screen width: 3 items on a 375-point screen give
    // 125-point buttons, and no items give 0.
    return items_.empty() ? 0 : sliderScreenSize().width / static_cast<platform::CGFloat>(items_.size());
}

void QHSliderTabController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    currentIndex_ = 0;
    setTitle(navBarTitle_);
    // totalPage_ and the layout come from the items present at load, and items set afterwards are
    // not laid out.
    totalPage_ = static_cast<int>(items_.size());
    // The strip and the scroll view must exist before buildUI, which adds to both and sizes the
    // scroll view's content.
    initTitleView();
    initScrollView();
    buildUI();
}

void QHSliderTabController::initTitleView()
{
    titleView_ = platform::UIView::create({ 0, topOffset(), sliderScreenSize().width, titleHeight });
    titleView_->setBackgroundColor(platform::UIColor::whiteColor());
    view()->addSubview(titleView_);
    auto line = platform::UIView::create({ 0, 0.5, sliderScreenSize().width, 0.5 });
    line->setBackgroundColor(sliderThinLineGrey());
    titleView_->addSubview(line);
}

void QHSliderTabController::initScrollView()
{
    const platform::CGFloat top = topOffset();
    // From version 8 on, 66 points are kept back at the bottom: a 667-point screen gives an area
    // 667 − 40 − 0 − 66 = 561 high, starting at y 40.
    const platform::CGFloat bottomReserve = sliderSystemIsEightOrLater() ? 66 : 0;
    const auto screen = sliderScreenSize();
    scrollView_ = platform::UIScrollView::create(
        { 0, top + titleHeight, screen.width, screen.height - titleHeight - top - bottomReserve });
    scrollView_->setPagingEnabled(true);
    scrollView_->setBackgroundColor(platform::UIColor::clearColor());
    scrollView_->setDelegate(
        std::static_pointer_cast<platform::UIScrollViewDelegate>(sharedAs<QHSliderTabController>()));
    scrollView_->setShowsHorizontalScrollIndicator(false);
    scrollView_->setShowsVerticalScrollIndicator(false);
    view()->addSubview(scrollView_);
}

void QHSliderTabController::buildUI()
{
    const auto n = items_.size();
    // Without items there are no buttons, no red line and no selection.
    if (n == 0)
        return;
    const platform::CGFloat width = sliderScreenSize().width;
    const platform::CGFloat g = buttonWidth();
    scrollView_->setContentSize({ width * static_cast<platform::CGFloat>(n), scrollView_->frame().size.height });
    const auto self = sharedAs<QHSliderTabController>();
    for (std::size_t i = 0; i < n; ++i) {
        auto button = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
        button->setFrame({ g * static_cast<platform::CGFloat>(i), 0, g, buttonHeight });
        button->titleLabel()->setFont(platform::UIFont::systemFontOfSize(16));
        button->setTitle(items_[i]->name, platform::UIControlStateNormal);
        button->addTarget(self, &QHSliderTabController::btn_click, platform::UIControlEventTouchUpInside);
        button->setTag(buttonTagBase + static_cast<long>(i));
        titleView_->addSubview(button);
    }
    if (n >= 2) {
        // Separators split the strip into n equal cells, with 0.5 points taken by each of the n −
        // 1 lines: 3 items on 375 points give lines at x 124.67 and 249.83.
        const platform::CGFloat v
            = (width - 0.5 * static_cast<platform::CGFloat>(n - 1)) / static_cast<platform::CGFloat>(n);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            auto separator = platform::UIView::create(
                { static_cast<platform::CGFloat>(i + 1) * v + 0.5 * static_cast<platform::CGFloat>(i), 12.5, 0.5, 15 });
            separator->setBackgroundColor(sliderThinLineGrey());
            titleView_->addSubview(separator);
        }
    }
    // The red line is half a button wide less 20 points, so 125-point buttons give a 42.5-point
    // line.
    redLineView_ = platform::UIView::create({ g / 4 - 10, 38, g / 2 - 20, 2 });
    redLineView_->setBackgroundColor(sliderRed());
    titleView_->addSubview(redLineView_);
    // Selecting item 0 here makes the first page a child as soon as the view loads, before the
    // slider appears.
    SelectedItemIndex(0);
}

void QHSliderTabController::SelectedItemIndex(int index)
{
    // An out-of-range index returns before anything changes, so the current page stays a child.
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size())
        return;
    // The item (and through it the page) stays alive while the pages change hands.
    const auto item = items_[static_cast<std::size_t>(index)];
    updateHeadViewWith(index);
    setScrollViewOffset(index);
    // Pages hear of their appearance only while the slider is on screen; a page selected before
    // the slider appears hears it with the slider's own appearance.
    const auto shown = appearance();
    const bool onScreen = shown == Appearance::Appeared || shown == Appearance::Appearing;
    // The previous page may be the controller being reselected; it is then removed and added
    // again, and on screen hears disappear and then appear.
    if (const auto previous = shownPage()) {
        if (onScreen) {
            previous->beginAppearanceTransition(false, true);
            previous->endAppearanceTransition();
        }
        previous->willMoveToParentViewController(nullptr);
        previous->removeFromParentViewController();
    }
    const auto& page = item->controller;
    // An item without a controller leaves the slider with no shown page once the previous one is
    // gone.
    if (!page)
        return;
    const platform::CGFloat width = sliderScreenSize().width;
    page->view()->setFrame(
        { static_cast<platform::CGFloat>(index) * width, 0, width, scrollView_->frame().size.height });
    // The Item is shared with the caller, who sees isloaded once the page has been selected.
    item->isloaded = true;
    addChildViewController(page);
    {
        // The slider tells its pages of their appearance itself (see the header).
        ViewMoveScope moving(page);
        scrollView_->addSubview(page->view());
    }
    page->didMoveToParentViewController(sharedAs<QHSliderTabController>());
    if (onScreen) {
        page->beginAppearanceTransition(true, true);
        // While the slider is still coming in, its own did-appear ends the page's transition.
        if (shown == Appearance::Appeared)
            page->endAppearanceTransition();
    }
}

std::shared_ptr<platform::UIViewController> QHSliderTabController::shownPage() const
{
    // Returns the child SelectedItemIndex added most recently, or null when there is none.
    return childViewControllers().empty() ? nullptr : childViewControllers().back();
}

void QHSliderTabController::viewWillAppear(bool animated)
{
    // Each will-call here begins a transition on the shown page that the matching did-call ends.
    UIViewController::viewWillAppear(animated);
    if (const auto page = shownPage())
        page->beginAppearanceTransition(true, animated);
}

void QHSliderTabController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    if (const auto page = shownPage())
        page->endAppearanceTransition();
}

void QHSliderTabController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    if (const auto page = shownPage())
        page->beginAppearanceTransition(false, animated);
}

void QHSliderTabController::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    if (const auto page = shownPage())
        page->endAppearanceTransition();
}

void QHSliderTabController::updateHeadViewWith(int index)
{
    // Every title button turns grey first, and then the one tagged 1122 + index turns red; the
    // cast skips the lines, which are plain views.
    for (const auto& view : titleView_->subviews())
        if (auto button = std::dynamic_pointer_cast<platform::UIButton>(view))
            button->setTitleColor(platform::UIColor::rgb255(98, 98, 98), platform::UIControlStateNormal);
    if (auto selected = std::dynamic_pointer_cast<platform::UIButton>(titleView_->viewWithTag(buttonTagBase + index)))
        selected->setTitleColor(sliderRed(), platform::UIControlStateNormal);
    if (items_.empty() || !redLineView_)
        return;
    const platform::CGFloat g = buttonWidth();
    const auto line = redLineView_;
    // The red line keeps its y and size and slides only along x: with 125-point buttons, index 1
    // targets x 125 + 31.25 + 10 = 166.25.
    const platform::CGRect target { g * static_cast<platform::CGFloat>(index) + g / 4 + 10, line->frame().origin.y,
        line->frame().size.width, line->frame().size.height };
    platform::UIView::animateWithDuration(redLineSeconds, [line, target] { line->setFrame(target); });
}

void QHSliderTabController::btn_click(const std::shared_ptr<platform::UIButton>& button)
{
    // Tag 1122 + i maps back to item i.
    SelectedItemIndex(static_cast<int>(button->tag() - buttonTagBase));
}

void QHSliderTabController::setScrollViewOffset(int index)
{
    // The move is animated and keeps the current y: index 2 on a 375-point screen goes to x 750.
    scrollView_->setContentOffset({ static_cast<platform::CGFloat>(index) * sliderScreenSize().width,
                                      scrollView_->contentOffset().y },
        true);
}

void QHSliderTabController::scrollViewDidEndDecelerating(const std::shared_ptr<platform::UIScrollView>& scrollView)
{
    const platform::CGFloat width = scrollView->frame().size.width;
    // With a zero or NaN width the division below means nothing, so no page is picked.
    if (!(width > 0))
        return;
    const platform::CGFloat x = scrollView->contentOffset().x;
    // The resting offset rounds to the nearest page, with halves going up: at width 375, x 150
    // gives floor(−0.1) + 1 = 0, and x 200 gives floor(0.03) + 1 = 1.
    SelectedItemIndex(static_cast<int>(std::floor((x - width / 2) / width)) + 1);
}
