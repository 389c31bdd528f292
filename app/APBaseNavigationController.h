#pragma once

// The navigation controller of every stack in the application. Below system version 8 the
// platform loses a push or pop that starts while another transition is still animating, so there
// this controller runs the five navigation operations one at a time: an operation that comes
// while one is in progress waits, and the waiting ones run in the order they were asked for. A
// transition ends when its new top screen has appeared (the appearance hook of
// UIViewControllerAPSafeTransition tells this controller) or when the operation found nothing to
// do. Below 8 the operations answer at once, before they have run: pops answer no controllers.
// From 8 on, every operation passes straight to the platform's.
//
// The waiting operations hold this controller weakly and the controllers they name strongly,
// until they have run.
//
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "platform/uikit/UINavigationController.h"

class APBaseNavigationController : public platform::UINavigationController,
                                   public platform::UINavigationControllerDelegate {
public:
    // initWithRootViewController:
    static std::shared_ptr<APBaseNavigationController> create(
        const std::shared_ptr<platform::UIViewController>& rootViewController);

    void pushViewController(const std::shared_ptr<platform::UIViewController>& viewController, bool animated) override;
    std::shared_ptr<platform::UIViewController> popViewControllerAnimated(bool animated) override;
    std::vector<std::shared_ptr<platform::UIViewController>> popToViewController(const std::shared_ptr<
                                                                                     platform::UIViewController>&
                                                                                     viewController,
        bool animated) override;
    std::vector<std::shared_ptr<platform::UIViewController>> popToRootViewControllerAnimated(bool animated) override;
    void setViewControllers(std::vector<std::shared_ptr<platform::UIViewController>> viewControllers,
        bool animated) override;
    using platform::UINavigationController::setViewControllers;

    // -[APBaseNavigationController addTransitionBlock:]: runs the block now when no transition is
    // in progress (and marks one in progress), else queues it.
    void addTransitionBlock(std::function<void()> block);
    bool isTransitionInProgress() const { return transitionInProgress_; }
    // Clearing the flag starts the next waiting operation, if any.
    void setTransitionInProgress(bool transitionInProgress);
    void runNextTransition();

    float systemVersion() const { return systemVersion_; }
    std::size_t waitingTransitionCount() const { return peddingBlocks_.size(); }

protected:
    APBaseNavigationController() = default;
    void initWithNibName(const std::string& nibName, const std::shared_ptr<platform::NSBundle>& bundle) override;

private:
    void commonInit();
    bool serialisesTransitions() const { return systemVersion_ < 8; }
    // Wraps a base operation for the queue: it runs only while this controller lives.
    void addWeakTransition(std::function<void(APBaseNavigationController&)> operation);

    bool transitionInProgress_ = false;
    std::vector<std::function<void()>> peddingBlocks_;
    float systemVersion_ = 0;
    bool commonInitDone_ = false;
};
