#include "platform/uikit/UIScreen.h"

#include "platform/foundation/DeviceFacts.h"

namespace platform {

UIScreen& UIScreen::mainScreen()
{
    static UIScreen screen;
    return screen;
}

CGRect UIScreen::bounds() const
{
    const DeviceFacts facts = DeviceFacts::current();
    return CGRectMake(0, 0, facts.screenWidth, facts.screenHeight);
}

CGRect UIScreen::applicationFrame() const
{
    const CGRect screen = bounds();
    return CGRectMake(0, statusBarHeight, screen.size.width, screen.size.height - statusBarHeight);
}

CGFloat UIScreen::scale() const { return DeviceFacts::current().screenScale; }

} // namespace platform
