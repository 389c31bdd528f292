/*
 * Below system version 8, the five navigation operations run one at a time. addWeakTransition
 * wraps each operation in a block that holds the controller weakly. addTransitionBlock then either
 * runs it at once and raises transitionInProgress_, or appends it to peddingBlocks_. A transition
 * ends with setTransitionInProgress(false), called by the operation itself when it found nothing
 * to do or from outside once the new top screen appears; that call raises the flag again and runs
 * the oldest waiting block. Until commonInit runs, systemVersion_ is 0, which counts as below 8.
 */
#include "app/APBaseNavigationController.h"

#include <algorithm>

#include "platform/dispatch/WeakCallback.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/UIDevice.h"

std::shared_ptr<APBaseNavigationController> APBaseNavigationController::create(
    const std::shared_ptr<platform::UIViewController>& rootViewController)
{
    // The constructor is protected, so the object is built with new inside the shared pointer and
    // then initialised.
    std::shared_ptr<APBaseNavigationController> controller(new APBaseNavigationController());
    controller->initWithRootViewController(rootViewController);
    return controller;
}

void APBaseNavigationController::initWithNibName(const std::string& nibName,
    const std::shared_ptr<platform::NSBundle>& bundle)
{
    platform::UINavigationController::initWithNibName(nibName, bundle);
    commonInit();
}

void APBaseNavigationController::commonInit()
{
    // The guard keeps a second call from emptying a queue that already holds blocks.
    if (commonInitDone_)
        return;
    commonInitDone_ = true;
    transitionInProgress_ = false;
    peddingBlocks_.clear();
    peddingBlocks_.reserve(2);
    systemVersion_ = platform::UIDevice::currentDevice().systemVersionNumber();
}

void APBaseNavigationController::addWeakTransition(std::function<void(APBaseNavigationController&)> operation)
{
    addTransitionBlock(platform::bindWeak(sharedAs<APBaseNavigationController>(), std::move(operation)));
}

void APBaseNavigationController::pushViewController(const std::shared_ptr<platform::UIViewController>& viewController,
    bool animated)
{
    if (!serialisesTransitions()) {
        UINavigationController::pushViewController(viewController, animated);
        return;
    }
    addWeakTransition([viewController, animated](APBaseNavigationController& self) {
        // The pushed screen's appearance ends the transition. A push the platform refuses (a
        // screen already in the stack, or none) shows nothing new, so nothing would end it and
        // every later operation would wait for ever.
        const auto& stack = self.viewControllers();
        // viewController is held strongly by the block until it runs; a null one, or one already
        // in the stack, ends the transition at once.
        if (!viewController || std::find(stack.begin(), stack.end(), viewController) != stack.end()) {
            self.setTransitionInProgress(false);
            return;
        }
        self.UINavigationController::pushViewController(viewController, animated);
    });
}

std::shared_ptr<platform::UIViewController> APBaseNavigationController::popViewControllerAnimated(bool animated)
{
    if (!serialisesTransitions())
        return UINavigationController::popViewControllerAnimated(animated);
    addWeakTransition([animated](APBaseNavigationController& self) {
        // A null result means nothing was popped, so no screen will appear to end the transition.
        if (!self.UINavigationController::popViewControllerAnimated(animated))
            self.setTransitionInProgress(false);
    });
    // The caller gets nullptr even though a pop may happen later.
    return nullptr;
}

std::vector<std::shared_ptr<platform::UIViewController>> APBaseNavigationController::
    popToViewController(const std::shared_ptr<platform::UIViewController>& viewController, bool animated)
{
    if (!serialisesTransitions())
        return UINavigationController::popToViewController(viewController, animated);
    addWeakTransition([viewController, animated](APBaseNavigationController& self) {
        const auto& stack = self.viewControllers();
        // The target may have left the stack while the block waited; in that case nothing is
        // popped.
        if (std::find(stack.begin(), stack.end(), viewController) == stack.end()) {
            self.setTransitionInProgress(false);
            return;
        }
        // An empty result means the target was already on top.
        if (self.UINavigationController::popToViewController(viewController, animated).empty())
            self.setTransitionInProgress(false);
    });
    return {};
}

std::vector<std::shared_ptr<platform::UIViewController>> APBaseNavigationController::popToRootViewControllerAnimated(
    bool animated)
{
    if (!serialisesTransitions())
        return UINavigationController::popToRootViewControllerAnimated(animated);
    addWeakTransition([animated](APBaseNavigationController& self) {
        if (self.UINavigationController::popToRootViewControllerAnimated(animated).empty())
            self.setTransitionInProgress(false);
    });
    return {};
}

void APBaseNavigationController::setViewControllers(std::vector<std::shared_ptr<platform::UIViewController>>
                                                        viewControllers,
    bool animated)
{
    if (!serialisesTransitions()) {
        UINavigationController::setViewControllers(std::move(viewControllers), animated);
        return;
    }
    addWeakTransition([viewControllers = std::move(viewControllers), animated](APBaseNavigationController& self) {
        platform::NSLog("%s", "-[APBaseNavigationController setViewControllers:animated:]_block_invoke");
        // The old top is kept so the block can tell whether the change brought a new screen on
        // top.
        const auto oldTop = self.topViewController();
        self.UINavigationController::setViewControllers(viewControllers, animated);
        // Only an animated change of the top screen ends with an appearance.
        if (!animated || self.topViewController() == oldTop)
            self.setTransitionInProgress(false);
    });
}

void APBaseNavigationController::addTransitionBlock(std::function<void()> block)
{
    // While a transition runs, the block waits its turn in the order of arrival.
    if (transitionInProgress_) {
        peddingBlocks_.push_back(std::move(block));
        return;
    }
    // The flag is raised before the block runs, so any operation the block starts synchronously is
    // queued rather than nested.
    transitionInProgress_ = true;
    block();
}

void APBaseNavigationController::setTransitionInProgress(bool transitionInProgress)
{
    transitionInProgress_ = transitionInProgress;
    if (!transitionInProgress && !peddingBlocks_.empty()) {
        // The flag goes back up before the next block runs. If that block ends at once, it calls
        // back here and the one after it runs, so three waiting pops that find nothing all run
        // within this one call.
        transitionInProgress_ = true;
        runNextTransition();
    }
}

void APBaseNavigationController::runNextTransition()
{
    // On an empty queue this returns without touching the flag.
    if (peddingBlocks_.empty())
        return;
    auto block = std::move(peddingBlocks_.front());
    peddingBlocks_.erase(peddingBlocks_.begin());
    // The block may start further transitions or end this controller's queue; it is moved out
    // first so it survives its own run.
    block();
}
