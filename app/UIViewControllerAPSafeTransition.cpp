#include "app/UIViewControllerAPSafeTransition.h"

#include <memory>
#include <mutex>

#include "app/APBaseNavigationController.h"
#include "platform/dispatch/Process.h"
#include "platform/uikit/UIViewController.h"

void APSafeTransition::sofaViewDidAppear(platform::UIViewController& controller, bool /*animated*/)
{
    auto navigation = std::dynamic_pointer_cast<APBaseNavigationController>(controller.navigationController());
    if (navigation)
        navigation->setTransitionInProgress(false);
}

namespace {

// Marks a process whose controllers carry the hook: the category loads once per process, as the
// class it extends exists once per process.
struct APSafeTransitionLoaded { };

bool firstLoadInThisProcess()
{
    const auto process = platform::Process::current();
    if (!process) {
        static std::once_flag outsideProcesses;
        bool first = false;
        std::call_once(outsideProcesses, [&] { first = true; });
        return first;
    }
    bool first = false;
    process->shared<APSafeTransitionLoaded>([&] {
        first = true;
        return std::make_shared<APSafeTransitionLoaded>();
    });
    return first;
}

} // namespace

void APSafeTransition::load()
{
    if (!firstLoadInThisProcess())
        return;
    auto previous = std::make_shared<platform::UIViewController::ViewDidAppearHook>();
    *previous = platform::UIViewController::setViewDidAppearHook(
        [previous](platform::UIViewController& controller, bool animated, const std::function<void()>& callOriginal) {
            sofaViewDidAppear(controller, animated);
            if (*previous)
                (*previous)(controller, animated, callOriginal);
            else
                callOriginal();
        });
}
