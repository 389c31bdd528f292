#pragma once

// A path built with the platform's UIBezierPath operations; `CGPath()` gives the data a shape layer
// or a drawing context takes.

#include "platform/uikit/CGPath.h"

namespace platform {

class UIBezierPath {
public:
    static UIBezierPath bezierPath();
    static UIBezierPath bezierPathWithRect(const CGRect& rect);
    static UIBezierPath bezierPathWithOvalInRect(const CGRect& rect);
    static UIBezierPath bezierPathWithRoundedRect(const CGRect& rect, CGFloat cornerRadius);
    static UIBezierPath bezierPathWithArcCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
        bool clockwise);

    void moveToPoint(CGPoint point) { path_.moveToPoint(point); }
    void addLineToPoint(CGPoint point) { path_.addLineToPoint(point); }
    void addArcWithCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise)
    {
        path_.addArc(center, radius, startAngle, endAngle, clockwise);
    }
    void closePath() { path_.closeSubpath(); }

    CGFloat lineWidth() const { return lineWidth_; }
    void setLineWidth(CGFloat lineWidth) { lineWidth_ = lineWidth; }
    CGRect bounds() const { return path_.boundingBox(); }
    const platform::CGPath& CGPath() const { return path_; }

    // Strokes or fills the path in the current drawing context with its colours.
    void stroke() const;
    void fill() const;

private:
    platform::CGPath path_;
    CGFloat lineWidth_ = 1;
};

} // namespace platform
