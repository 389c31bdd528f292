#pragma once

// A round image view with a ring (the category UIImageView(Circle)): the layer is clipped to a
// circle of half the bounds' width, and a ring layer strokes a circle around the bounds' centre
// with radius min(midX, midY), in the colour, twice the given width wide (half of it falls
// outside the clip), unfilled.

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

namespace platform {
class UIImageView;
}

namespace UIImageViewCircle {

void circleViewWithColor(platform::UIImageView& imageView, const platform::UIColor& color,
    platform::CGFloat circleWidth);

} // namespace UIImageViewCircle
