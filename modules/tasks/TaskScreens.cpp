/*
 * Defines the shared colours and screen measures that TaskScreens.h declares. Each call builds a
 * fresh colour or reads the main screen's bounds at that moment, so sizes follow the current
 * screen.
 */
#include "modules/tasks/TaskScreens.h"

#include "Common/CFunction.h"
#include "platform/foundation/UIDevice.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIScreen.h"

namespace TaskScreens {

platform::UIColor accentRed() { return platform::UIColor::rgb255(232, 76, 61); }

platform::UIColor grey(int value) { return platform::UIColor::rgb255(value, value, value); }

platform::UIColor hairlineColor() { return platform::UIColor::rgb255(222, 227, 228); }

platform::UIColor listBackground() { return platform::UIColor::rgb255(236, 240, 241); }

platform::CGFloat screenWidth() { return platform::UIScreen::mainScreen().bounds().size.width; }

platform::CGFloat screenHeight() { return platform::UIScreen::mainScreen().bounds().size.height; }

bool barsOverlapContent() { return platform::UIDevice::currentDevice().systemVersionIsAtLeast(8); }

platform::CGFloat addressTextHeight(const std::optional<std::string>& address)
{
    // An empty address counts as none and gets height 0 without being measured.
    if (!address || address->empty())
        return 0;
    // The height of 1e7 leaves wrapping unbounded, and 50 points come off the width, so on a
    // 320-point screen the text wraps at 270.
    return CFunction::getTextSize(address, platform::UIFont::systemFontOfSize(14), { screenWidth() - 50, 1e7 }).height;
}

} // namespace TaskScreens
