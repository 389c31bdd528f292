#pragma once

// What the screen shows where views lie over each other, for the two places the phone lets what
// lies under a view change how it draws:
//
// - A bar laid over content with a translucent fill (a navigation or tab bar marked translucent,
//   or any view whose background lets some 60 % or more of its colour through, as a list's action
//   bar over its rows) draws as the phone's bars do: nearly opaque, with what lies under it blurred
//   and dimmed, so that text under it never reads through and never meets the bar's own text.
//   `backdropOf` gives that drawing; the simulator's page applies it.
// - The status bar's style follows the screen: `shownColorAt` reads the colour a window shows
//   under a point, so that a light bar over a light screen can turn dark (see
//   UIApplication::shownStatusBarStyle).

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

#include <memory>
#include <optional>

namespace platform {

class UIView;
class UIWindow;

struct UIBackdrop {
    // The bar's fill, raised to the phone's near opacity.
    UIColor fill;
    // How far what lies under the bar is blurred, in points.
    CGFloat blurRadius = 0;
};

// The drawing of a bar over content, or nothing for a view that draws as it is.
std::optional<UIBackdrop> backdropOf(const UIView& view);

// `over` composed on `under` (straight alpha): the colour the eye sees.
UIColor composedColor(const UIColor& over, const UIColor& under);

// The colour the window shows at `point` (window coordinates), composing the visible views'
// backgrounds back to front. Nothing where a picture lies at the point, as its colours are not
// known without drawing it.
std::optional<UIColor> shownColorAt(const std::shared_ptr<UIWindow>& window, CGPoint point);

// Perceived brightness from 0 (black) to 1 (white).
double perceivedBrightness(const UIColor& color);

} // namespace platform
