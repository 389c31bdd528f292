// UIView: adding, moving and removing subviews, and the notifications that go with it.
#include "platform/uikit/UIView.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>

namespace platform {

std::shared_ptr<UIWindow> UIView::window() const
{
    const UIView* view = this;
    std::shared_ptr<UIView> holder;
    while (view) {
        if (view->isWindow())
            return std::static_pointer_cast<UIWindow>(std::const_pointer_cast<UIView>(view->sharedAs<const UIView>()));
        holder = view->superview_.lock();
        view = holder.get();
    }
    return nullptr;
}

bool UIView::isDescendantOfView(const std::shared_ptr<const UIView>& view) const
{
    if (!view)
        return false;
    if (view.get() == this)
        return true;
    for (auto superview = superview_.lock(); superview; superview = superview->superview_.lock())
        if (superview == view)
            return true;
    return false;
}

void UIView::notifyWillMoveToWindow(const std::shared_ptr<UIWindow>& newWindow)
{
    willMoveToWindow(newWindow);
    if (auto controller = std::dynamic_pointer_cast<UIViewDelegate>(viewDelegate_.lock()))
        controller->viewWillMoveToWindow(newWindow);
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(subviews_))
        subview->notifyWillMoveToWindow(newWindow);
}

void UIView::notifyDidMoveToWindow()
{
    didMoveToWindow();
    if (auto controller = std::dynamic_pointer_cast<UIViewDelegate>(viewDelegate_.lock()))
        controller->viewDidMoveToWindow(window());
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(subviews_))
        subview->notifyDidMoveToWindow();
}

void UIView::insertSubviewAt(const std::shared_ptr<UIView>& view, std::size_t index)
{
    FL_ASSERT_MAIN_THREAD();
    if (!view || view.get() == this || isDescendantOfView(view))
        return;
    // Both ends stay alive through the hooks, which may drop the last outside references.
    const auto self = sharedAs<UIView>();
    const std::shared_ptr<UIView> keep = view;
    const auto oldSuperview = view->superview();
    if (oldSuperview.get() == this) {
        auto it = std::find(subviews_.begin(), subviews_.end(), view);
        const auto from = static_cast<std::size_t>(it - subviews_.begin());
        subviews_.erase(it);
        if (index > from)
            --index;
        subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(std::min(index, subviews_.size())), view);
        setNeedsDisplay();
        return;
    }
    const auto oldWindow = view->window();
    const auto newWindow = window();
    view->willMoveToSuperview(self);
    if (oldWindow != newWindow) {
        if (oldWindow)
            oldWindow->forgetFirstResponderInside(*view);
        view->notifyWillMoveToWindow(newWindow);
    }
    if (oldSuperview) {
        oldSuperview->willRemoveSubview(view);
        auto& siblings = oldSuperview->subviews_;
        siblings.erase(std::find(siblings.begin(), siblings.end(), view));
        oldSuperview->setNeedsLayout();
    }
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = self;
    if (oldWindow != newWindow)
        view->notifyDidMoveToWindow();
    view->didMoveToSuperview();
    didAddSubview(view);
    // Marks the new superviews for layout; drawing still pending in the arriving branch is marked
    // here, so the window's pass finds it.
    view->setNeedsLayout();
    if (view->needsDisplay_ || view->displayBelow_)
        view->markAncestorsPending(false, true);
    setNeedsLayout();
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) { insertSubviewAt(view, subviews_.size()); }

void UIView::insertSubview(const std::shared_ptr<UIView>& view, long atIndex)
{
    insertSubviewAt(view, atIndex < 0 ? 0 : static_cast<std::size_t>(atIndex));
}

void UIView::insertSubviewAboveSubview(const std::shared_ptr<UIView>& view,
    const std::shared_ptr<UIView>& siblingSubview)
{
    auto it = std::find(subviews_.begin(), subviews_.end(), siblingSubview);
    if (it == subviews_.end())
        return addSubview(view);
    insertSubviewAt(view, static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

void UIView::insertSubviewBelowSubview(const std::shared_ptr<UIView>& view,
    const std::shared_ptr<UIView>& siblingSubview)
{
    auto it = std::find(subviews_.begin(), subviews_.end(), siblingSubview);
    if (it == subviews_.end())
        return addSubview(view);
    insertSubviewAt(view, static_cast<std::size_t>(it - subviews_.begin()));
}

void UIView::removeFromSuperview()
{
    FL_ASSERT_MAIN_THREAD();
    const auto superview = superview_.lock();
    if (!superview)
        return;
    // The superview may hold the last reference; keep this view alive until the end.
    const auto self = sharedAs<UIView>();
    const auto oldWindow = window();
    willMoveToSuperview(nullptr);
    if (oldWindow) {
        oldWindow->forgetFirstResponderInside(*this);
        notifyWillMoveToWindow(nullptr);
    }
    superview->willRemoveSubview(self);
    auto& siblings = superview->subviews_;
    if (auto it = std::find(siblings.begin(), siblings.end(), self); it != siblings.end())
        siblings.erase(it);
    superview_.reset();
    superview->setNeedsLayout();
    superview->setNeedsDisplay();
    if (oldWindow)
        notifyDidMoveToWindow();
    didMoveToSuperview();
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view)
{
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end())
        return;
    std::rotate(it, it + 1, subviews_.end());
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view)
{
    auto it = std::find(subviews_.begin(), subviews_.end(), view);
    if (it == subviews_.end())
        return;
    std::rotate(subviews_.begin(), it, it + 1);
}

void UIView::exchangeSubviewAtIndex(long index1, long withSubviewAtIndex)
{
    const auto count = static_cast<long>(subviews_.size());
    if (index1 < 0 || withSubviewAtIndex < 0 || index1 >= count || withSubviewAtIndex >= count)
        return;
    std::swap(subviews_[static_cast<std::size_t>(index1)], subviews_[static_cast<std::size_t>(withSubviewAtIndex)]);
}

std::shared_ptr<UIView> UIView::viewWithTag(long tag)
{
    if (tag_ == tag)
        return sharedAs<UIView>();
    for (const auto& subview : subviews_)
        if (auto found = subview->viewWithTag(tag))
            return found;
    return nullptr;
}

} // namespace platform
