/*
 * Rounds an image view's layer into a circle and adds an unfilled ring layer on top. It is one
 * free function that changes the view it is given.
 */
#include "Common/widgets/UIImageViewCircle.h"

#include <algorithm>
#include <numbers>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UIImageView.h"

namespace UIImageViewCircle {

void circleViewWithColor(platform::UIImageView& imageView, const platform::UIColor& color,
    platform::CGFloat circleWidth)
{
    const auto bounds = imageView.bounds();
    imageView.layer().setCornerRadius(bounds.size.width / 2);
    imageView.layer().setMasksToBounds(true);

    const platform::CGPoint centre { platform::CGRectGetMidX(bounds), platform::CGRectGetMidY(bounds) };
    const auto radius = std::min(centre.x, centre.y);
    // The arc runs from -pi/2 to 3pi/2 clockwise, a full circle starting at the top. A width of 2
    // gives a 4-point stroke, of which 2 points lie inside the clip.
    const auto path = platform::UIBezierPath::bezierPathWithArcCenter(centre, radius, -std::numbers::pi / 2,
        3 * std::numbers::pi / 2, true);
    auto ring = platform::CAShapeLayer::layer();
    ring->setFrame(bounds);
    ring->setPath(path.CGPath());
    ring->setStrokeColor(color);
    ring->setFillColor(std::nullopt);
    ring->setLineWidth(circleWidth * 2);
    imageView.layer().addSublayer(ring);
}

} // namespace UIImageViewCircle
