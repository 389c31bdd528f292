#include "Common/AppDelegateInterface.h"

#include "platform/phone/UIApplication.h"
#include "platform/phone/UIApplicationDelegate.h"

std::shared_ptr<AppDelegateInterface> AppDelegateInterface::shared()
{
    auto application = platform::UIApplication::sharedApplication();
    if (!application)
        return nullptr;
    return std::dynamic_pointer_cast<AppDelegateInterface>(application->delegate());
}
