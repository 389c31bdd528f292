#include "platform/uikit/UIView.h"

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>

namespace platform {

std::shared_ptr<UIView> UIView::create(const CGRect& frame)
{
    std::shared_ptr<UIView> view(new UIView());
    view->initWithFrame(frame);
    return view;
}

UIView::UIView()
    : layer_(CALayer::layer())
{
}

UIView::~UIView() = default;

void UIView::initWithFrame(const CGRect& frame) { frame_ = frame; }

std::optional<UIColor> UIView::backgroundColor() const { return layer_->backgroundColor(); }

void UIView::setBackgroundColor(std::optional<UIColor> color)
{
    animatablePropertyWillChange("backgroundColor");
    layer_->setBackgroundColor(color);
    setNeedsDisplay();
}

CGFloat UIView::alpha() const { return layer_->opacity(); }

void UIView::setAlpha(CGFloat alpha)
{
    animatablePropertyWillChange("opacity");
    layer_->setOpacity(static_cast<float>(std::clamp<CGFloat>(alpha, 0, 1)));
}

bool UIView::isHidden() const { return layer_->isHidden(); }

void UIView::setHidden(bool hidden) { layer_->setHidden(hidden); }

bool UIView::clipsToBounds() const { return layer_->masksToBounds(); }

void UIView::setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }

bool UIView::isOpaque() const { return layer_->isOpaque(); }

void UIView::setOpaque(bool opaque) { layer_->setOpaque(opaque); }

UIColor UIView::tintColor() const
{
    if (tintColor_)
        return *tintColor_;
    if (auto superview = superview_.lock())
        return superview->tintColor();
    return UIColor::rgb255(0, 122, 255);
}

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    if (!recognizer)
        return;
    if (auto previous = recognizer->view(); previous && previous.get() != this)
        previous->removeGestureRecognizer(recognizer);
    if (std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer) != gestureRecognizers_.end())
        return;
    gestureRecognizers_.push_back(recognizer);
    recognizer->attachToView(sharedAs<UIView>());
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    auto it = std::find(gestureRecognizers_.begin(), gestureRecognizers_.end(), recognizer);
    if (it == gestureRecognizers_.end())
        return;
    gestureRecognizers_.erase(it);
    recognizer->attachToView(nullptr);
}

std::shared_ptr<UIResponder> UIView::nextResponder() const
{
    if (auto controller = viewDelegate_.lock())
        return controller;
    return superview_.lock();
}

bool UIView::becomeFirstResponder()
{
    auto window = this->window();
    if (!window)
        return false;
    if (window->firstResponder().get() == this)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    return window->changeFirstResponder(shared_from_this(), UIWindow::Resign::AskFirst);
}

bool UIView::resignFirstResponder()
{
    auto window = this->window();
    if (!window || window->firstResponder().get() != this)
        return true;
    return window->changeFirstResponder(nullptr, UIWindow::Resign::AskFirst);
}

bool UIView::isFirstResponder() const
{
    auto window = this->window();
    return window && window->firstResponder().get() == this;
}

bool UIView::endEditing(bool force)
{
    auto window = this->window();
    if (!window)
        return true;
    auto first = std::dynamic_pointer_cast<UIView>(window->firstResponder());
    if (!first || !(first.get() == this || first->isDescendantOfView(sharedAs<const UIView>())))
        return true;
    return window->changeFirstResponder(nullptr, force ? UIWindow::Resign::Force : UIWindow::Resign::AskFirst);
}

void UIView::willMoveToSuperview(const std::shared_ptr<UIView>&) { }
void UIView::didMoveToSuperview() { }
void UIView::willMoveToWindow(const std::shared_ptr<UIWindow>&) { }
void UIView::didMoveToWindow() { }
void UIView::didAddSubview(const std::shared_ptr<UIView>&) { }
void UIView::willRemoveSubview(const std::shared_ptr<UIView>&) { }

} // namespace platform
