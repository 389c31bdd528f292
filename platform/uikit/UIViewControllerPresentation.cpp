// UIViewController: modal presentation and dismissal.
//
// Presenting is done by the root of the presenting controller's hierarchy (the window's root view
// controller, or a controller presented before): the presented controller's view is put into the
// window just above the presenter's view and covers the window. Once the transition has ended the
// presenter's view leaves the window (unless the style shows it through: over-full-screen,
// over-current-context, custom) and comes back when the presented controller is dismissed. A
// controller that already presents one presents nothing more, and one whose view is in no window
// presents nothing, as on the platform.
#include "platform/uikit/UIViewController.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIAnimationRegistry.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

struct UIViewController::PresentationTransition {
    std::function<void()> finish;
    std::weak_ptr<CALayer> layer;
};

namespace {

constexpr const char* presentationKey = presentationTransitionKey;

std::shared_ptr<UIViewController> rootOf(std::shared_ptr<UIViewController> controller)
{
    while (auto parent = controller->parentViewController())
        controller = parent;
    return controller;
}

bool coversPresenter(const UIViewController& presented)
{
    switch (presented.modalPresentationStyle()) {
    case UIModalPresentationOverFullScreen:
    case UIModalPresentationOverCurrentContext:
    case UIModalPresentationCustom:
        return false;
    default:
        return true;
    }
}

} // namespace

void UIViewController::finishPresentationNow()
{
    auto transition = std::move(presentationTransition_);
    if (!transition)
        return;
    if (auto layer = transition->layer.lock())
        UIAnimationRegistry::shared().removeAnimation(*layer, presentationKey);
    transition->finish();
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
    std::function<void()> completion)
{
    FL_ASSERT_MAIN_THREAD();
    if (!controller)
        return;
    const auto presenter = rootOf(sharedAs<UIViewController>());
    presenter->finishPresentationNow();
    if (presenter->presented_ || controller->presenting_.lock() || controller->parentViewController()
        || controller == presenter)
        return;
    const auto window = presenter->view_ ? presenter->view_->window() : nullptr;
    if (!window)
        return;

    presenter->presented_ = controller;
    controller->presenting_ = presenter;
    controller->view();
    const bool covers = coversPresenter(*controller);
    if (covers)
        presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    const auto presentedView = controller->view();
    presentedView->setFrame(window->bounds());
    {
        ViewMoveScope moving(controller);
        window->insertSubviewAboveSubview(presentedView, presenter->view_);
    }

    auto transition = std::make_shared<PresentationTransition>();
    std::weak_ptr<UIViewController> weakPresenter = presenter;
    std::weak_ptr<UIViewController> weakPresented = controller;
    transition->finish = [weakPresenter, weakPresented, covers, completion = std::move(completion)]() {
        const auto presenter = weakPresenter.lock();
        const auto presented = weakPresented.lock();
        if (!presenter || !presented || presenter->presented_ != presented)
            return;
        if (covers && presenter->view_) {
            ViewMoveScope moving(presenter);
            presenter->view_->removeFromSuperview();
        }
        if (covers)
            presenter->endAppearanceTransition();
        presented->endAppearanceTransition();
        if (completion)
            completion();
    };
    presenter->presentationTransition_ = transition;
    if (!animated) {
        presenter->finishPresentationNow();
        return;
    }
    transition->layer = presentedView->layerPtr();
    std::weak_ptr<PresentationTransition> weakTransition = transition;
    auto& registry = UIAnimationRegistry::shared();
    // Holds the presenter weakly: a presenter that has gone finishes nothing.
    auto group = registry.beginGroup([weakPresenter, weakTransition](bool) {
        const auto presenter = weakPresenter.lock();
        const auto transition = weakTransition.lock();
        if (presenter && transition && presenter->presentationTransition_ == transition)
            presenter->finishPresentationNow();
    });
    registry.addTrack(group, presentedView->layerPtr(), presentationKey, presentationDuration);
    registry.sealGroup(group);
}

void UIViewController::dismissViewControllerAnimated(bool animated, std::function<void()> completion)
{
    const auto root = rootOf(sharedAs<UIViewController>());
    std::shared_ptr<UIViewController> target = root->presented_;
    if (!target && root->presenting_.lock())
        target = root;
    if (!target)
        return;
    const auto presenter = target->presenting_.lock();
    if (!presenter)
        return;
    presenter->finishPresentationNow();
    // A controller that presents another takes it along, at once.
    if (target->presented_)
        target->dismissViewControllerAnimated(false, nullptr);

    const bool covers = coversPresenter(*target);
    const auto window = target->view_ ? target->view_->window() : nullptr;
    target->beginAppearanceTransition(false, animated);
    if (covers)
        presenter->beginAppearanceTransition(true, animated);
    if (covers && window && presenter->view_ && !presenter->view_->window()) {
        ViewMoveScope moving(presenter);
        presenter->view_->setFrame(window->bounds());
        window->insertSubviewBelowSubview(presenter->view_, target->view_);
    }

    auto transition = std::make_shared<PresentationTransition>();
    std::weak_ptr<UIViewController> weakPresenter = presenter;
    std::weak_ptr<UIViewController> weakTarget = target;
    transition->finish = [weakPresenter, weakTarget, covers, completion = std::move(completion)]() {
        const auto presenter = weakPresenter.lock();
        const auto target = weakTarget.lock();
        if (!presenter || !target || presenter->presented_ != target)
            return;
        if (target->view_) {
            ViewMoveScope moving(target);
            target->view_->removeFromSuperview();
        }
        presenter->presented_.reset();
        target->presenting_.reset();
        target->endAppearanceTransition();
        if (covers)
            presenter->endAppearanceTransition();
        if (completion)
            completion();
    };
    presenter->presentationTransition_ = transition;
    if (!animated || !window) {
        presenter->finishPresentationNow();
        return;
    }
    transition->layer = target->view_->layerPtr();
    std::weak_ptr<PresentationTransition> weakTransition = transition;
    auto& registry = UIAnimationRegistry::shared();
    auto group = registry.beginGroup([weakPresenter, weakTransition](bool) {
        const auto presenter = weakPresenter.lock();
        const auto transition = weakTransition.lock();
        if (presenter && transition && presenter->presentationTransition_ == transition)
            presenter->finishPresentationNow();
    });
    registry.addTrack(group, target->view_->layerPtr(), presentationKey, presentationDuration);
    registry.sealGroup(group);
}

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const
{
    auto root = std::const_pointer_cast<UIViewController>(sharedAs<UIViewController>());
    return rootOf(root)->presented_;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const
{
    auto root = std::const_pointer_cast<UIViewController>(sharedAs<UIViewController>());
    return rootOf(root)->presenting_.lock();
}

} // namespace platform
