// UIView: deferred layout and drawing.
#include "platform/uikit/UIView.h"

#include "platform/uikit/CGContext.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

void UIView::scheduleWindowUpdate()
{
    if (auto window = this->window())
        window->scheduleUpdate();
}

void UIView::markAncestorsPending(bool layout, bool display)
{
    for (auto view = superview_.lock(); view; view = view->superview_.lock()) {
        if (layout)
            view->layoutBelow_ = true;
        if (display)
            view->displayBelow_ = true;
    }
}

void UIView::setNeedsLayout()
{
    needsLayout_ = true;
    markAncestorsPending(true, false);
    scheduleWindowUpdate();
}

void UIView::layoutIfNeeded()
{
    if (!needsLayout_ && !layoutBelow_)
        return;
    // layoutSubviews may remove this view from its superview.
    const auto self = sharedAs<UIView>();
    // Cleared first: a subview marked again while this pass runs marks this view again.
    layoutBelow_ = false;
    if (needsLayout_) {
        needsLayout_ = false;
        auto controller = std::dynamic_pointer_cast<UIViewDelegate>(viewDelegate_.lock());
        if (controller) {
            controller->viewLayoutWillRun();
            controller->viewWillLayoutSubviews();
        }
        layoutSubviews();
        if (controller)
            controller->viewDidLayoutSubviews();
    }
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(subviews_))
        subview->layoutIfNeeded();
}

void UIView::layoutSubviews() { }

void UIView::setNeedsDisplay()
{
    needsDisplay_ = true;
    markAncestorsPending(false, true);
    scheduleWindowUpdate();
}

void UIView::setNeedsDisplayInRect(const CGRect&) { setNeedsDisplay(); }

void UIView::displayIfNeeded()
{
    if (!needsDisplay_ && !displayBelow_)
        return;
    const auto self = sharedAs<UIView>();
    displayBelow_ = false;
    drawList();
    for (const auto& subview : std::vector<std::shared_ptr<UIView>>(subviews_))
        subview->displayIfNeeded();
}

const DrawList& UIView::drawList()
{
    if (needsDisplay_) {
        needsDisplay_ = false;
        drawList_.clear();
        CGContext context(drawList_);
        UIGraphicsPushContext(&context);
        drawRect(bounds());
        UIGraphicsPopContext();
    }
    return drawList_;
}

void UIView::drawRect(const CGRect&) { }

} // namespace platform
