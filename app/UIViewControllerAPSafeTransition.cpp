#include "app/UIViewControllerAPSafeTransition.h"

#include <memory>
#include <mutex>

#include "app/APBaseNavigationController.h"
#include "platform/uikit/UIViewController.h"

void APSafeTransition::sofaViewDidAppear(platform::UIViewController& controller, bool /*animated*/)
{
    auto navigation = std::dynamic_pointer_cast<APBaseNavigationController>(controller.navigationController());
    if (navigation)
        navigation->setTransitionInProgress(false);
}

void APSafeTransition::load()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto previous = std::make_shared<platform::UIViewController::ViewDidAppearHook>();
        *previous = platform::UIViewController::setViewDidAppearHook(
            [previous](platform::UIViewController& controller, bool animated, const std::function<void()>& callOriginal) {
                sofaViewDidAppear(controller, animated);
                if (*previous)
                    (*previous)(controller, animated, callOriginal);
                else
                    callOriginal();
            });
    });
}
