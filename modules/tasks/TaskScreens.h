#pragma once

// What the delivery and pickup screens draw alike: their colours, the height an address needs in
// a row and the screen they lay out against. (Their page views go through MsgPageView.)
//
// Main thread only.

#include <optional>
#include <string>

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

namespace TaskScreens {

// The fading notice of a task action whose request failed without a reply.
inline constexpr char networkErrorNotice[] = "网络错误！";

// Red 232, green 76, blue 61: buttons, figures and borders.
platform::UIColor accentRed();
// The same grey in red, green and blue.
platform::UIColor grey(int value);
// Red 222, green 227, blue 228: every hairline.
platform::UIColor hairlineColor();
// Red 236, green 240, blue 241: behind the white panels.
platform::UIColor listBackground();

platform::CGFloat screenWidth();
platform::CGFloat screenHeight();
// Bars overlap the screens from system version 8: their pages are 64 points shorter.
bool barsOverlapContent();

// The height of the bounding box of an address in system font 14, wrapped to the screen width less
// 50, with unlimited height; 0 for no address.
platform::CGFloat addressTextHeight(const std::optional<std::string>& address);

} // namespace TaskScreens
