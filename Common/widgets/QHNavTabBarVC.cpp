/*
 * Builds and runs the tab container. The factory stores the child controllers and then attaches
 * the container to its parent, which loads the view and so runs viewDidLoad. viewDidLoad lays out
 * the title bar and, below it, a paging scroll view with one screen-wide page per child, taking
 * each tab's title from its child. A bar tap arrives through the bar's index block and an owner's
 * call arrives through pushQHNavBarWithIndex. Both end in didSelectBarWithIndex, which moves the
 * page, marks the bar and tells the delegate.
 */
#include "Common/widgets/QHNavTabBarVC.h"

#include "Common/widgets/QHNavTabBar.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSLog.h"
#include "platform/uikit/UIScreen.h"

std::shared_ptr<QHNavTabBarVC> QHNavTabBarVC::initWithSubVCs(std::vector<std::shared_ptr<platform::UIViewController>>
                                                                 subVCs,
    const std::shared_ptr<platform::UIViewController>& parentVC)
{
    // The constructor is protected, so the object is made with new rather than make_shared.
    std::shared_ptr<QHNavTabBarVC> container(new QHNavTabBarVC());
    container->initWithNibName({}, nullptr);
    // The children must be stored before addParentVC, because attaching loads the view and
    // viewDidLoad builds one tab and one page per stored child.
    container->subVCs_ = std::move(subVCs);
    container->addParentVC(parentVC);
    return container;
}

void QHNavTabBarVC::addParentVC(const std::shared_ptr<platform::UIViewController>& parentVC)
{
    // A null parent leaves the container detached, and its view loads only when first asked for.
    if (!parentVC)
        return;
    parentVC->setEdgesForExtendedLayout(platform::UIRectEdgeNone);
    parentVC->addChildViewController(sharedAs<QHNavTabBarVC>());
    setModalPresentationStyle(platform::UIModalPresentationCurrentContext);
    parentVC->setModalPresentationStyle(platform::UIModalPresentationCurrentContext);
    // Asking for the view loads it: the bar and the pages exist once the initialiser returns.
    parentVC->view()->addSubview(view());
}

void QHNavTabBarVC::viewDidLoad()
{
    UIViewController::viewDidLoad();
    currentIndex_ = 0;
    titles_.clear();
    // A child without a title gives an empty string, so titles_ keeps one entry per child and the
    // bar's indexes match the pages'.
    for (const auto& child : subVCs_)
        titles_.push_back(child->title().value_or(""));

    const auto root = view();
    const platform::CGFloat width = root->frame().size.width;
    tabBar_ = QHNavTabBar::create(titles_);
    tabBar_->setFrame({ 0, 0, width, barHeight });
    root->addSubview(tabBar_);
    tabBar_->setIndexChangeBlock(platform::bindWeak(sharedAs<QHNavTabBarVC>(), [](QHNavTabBarVC& self, long index) {
        platform::NSLog("Selected index %lu (via block)", static_cast<unsigned long>(index));
        self.didSelectBarWithIndex(static_cast<int>(index));
    }));

    const platform::CGFloat barBottom = platform::CGRectGetMaxY(tabBar_->frame());
    // The scroll area takes the rest of the view below the bar: in a 600-point view it starts at y
    // 44 and is 556 high.
    mainView_ = platform::UIScrollView::create({ 0, barBottom, width, root->frame().size.height - barBottom });
    mainView_->setAutoresizingMask(
        platform::UIViewAutoresizingFlexibleWidth | platform::UIViewAutoresizingFlexibleHeight);
    mainView_->setBackgroundColor(platform::UIColor::clearColor());
    mainView_->setDelegate(std::static_pointer_cast<platform::UIScrollViewDelegate>(sharedAs<QHNavTabBarVC>()));
    mainView_->setPagingEnabled(true);
    mainView_->setBounces(mainViewBounces_);
    mainView_->setShowsHorizontalScrollIndicator(false);
    // Pages change only through the bar or the owning screen.
    mainView_->setScrollEnabled(false);
    const platform::CGFloat pageWidth = platform::UIScreen::mainScreen().bounds().size.width;
    // Content is one screen width per child, e.g. 3 × 375 = 1125 for three children on a 375-point
    // screen.
    mainView_->setContentSize({ pageWidth * static_cast<platform::CGFloat>(subVCs_.size()), 0 });
    root->addSubview(mainView_);

    const auto self = sharedAs<QHNavTabBarVC>();
    for (std::size_t i = 0; i < subVCs_.size(); ++i) {
        const auto& child = subVCs_[i];
        const auto page = child->view();
        // Page i sits at x = i × pageWidth, so the offset i × pageWidth shows exactly child i.
        page->setFrame({ static_cast<platform::CGFloat>(i) * pageWidth, 0, pageWidth, mainView_->frame().size.height });
        page->setBackgroundColor(platform::UIColor::clearColor());
        child->setModalPresentationStyle(platform::UIModalPresentationCurrentContext);
        mainView_->addSubview(page);
        addChildViewController(child);
    }
}

void QHNavTabBarVC::didSelectBarWithIndex(int index)
{
    // An out-of-range index, or a call before the view has loaded (no mainView_), changes nothing
    // and tells no delegate.
    if (index < 0 || static_cast<std::size_t>(index) >= subVCs_.size() || !mainView_)
        return;
    const platform::CGFloat pageWidth = platform::UIScreen::mainScreen().bounds().size.width;
    // Index 2 on a 375-point screen scrolls to x 750, animated only when scrollAnimation_ is set.
    mainView_->setContentOffset({ static_cast<platform::CGFloat>(index) * pageWidth, 0 }, scrollAnimation_);
    currentIndex_ = index;
    // The bar is set even when the tap came from it, so a switch made through
    // pushQHNavBarWithIndex also moves the bar's selection.
    tabBar_->setSelectedIndex(index);
    if (auto listener = delegate_.lock())
        listener->barChangeTo(currentIndex_);
}

void QHNavTabBarVC::setBadgeViewNumArray(const std::vector<std::string>& numbers)
{
    // Before the view loads there is no bar, and the numbers are dropped rather than kept.
    if (tabBar_)
        tabBar_->setBadgeViewNumArray(numbers);
}
