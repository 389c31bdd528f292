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

void UIView::setNeedsLayout()
{
    needsLayout_ = true;
    scheduleWindowUpdate();
}

void UIView::layoutIfNeeded()
{
    // layoutSubviews may remove this view from its superview.
    const auto self = sharedAs<UIView>();
    if (needsLayout_) {
        needsLayout_ = false;
        auto controller = std::dynamic_pointer_cast<UIViewDelegate>(viewDelegate_.lock());
        if (controller)
            controller->viewWillLayoutSubviews();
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
    scheduleWindowUpdate();
}

void UIView::setNeedsDisplayInRect(const CGRect&) { setNeedsDisplay(); }

void UIView::displayIfNeeded()
{
    const auto self = sharedAs<UIView>();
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
