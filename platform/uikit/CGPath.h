#pragma once

// A path kept as data: the list of its elements (moves, lines, arcs, rectangles, ovals, closes), in
// the coordinates of the layer or view that draws it. Nothing is flattened: the simulator draws
// each element with the matching canvas call, so an arc stays an arc.

#include "platform/uikit/CGGeometry.h"

#include <vector>

namespace platform {

struct CGPathElement {
    enum Type {
        MoveTo,
        LineTo,
        // A circular arc around `center`; angles in radians from the positive x axis, and
        // `clockwise` as seen on screen (y grows downwards).
        Arc,
        Rect,
        RoundedRect,
        Ellipse,
        CloseSubpath,
    };
    Type type = MoveTo;
    CGPoint point;
    CGPoint center;
    CGFloat radius = 0;
    CGFloat startAngle = 0;
    CGFloat endAngle = 0;
    bool clockwise = true;
    CGRect rect;
    CGFloat cornerRadius = 0;
    bool operator==(const CGPathElement&) const = default;
};

class CGPath {
public:
    void moveToPoint(CGPoint point);
    void addLineToPoint(CGPoint point);
    void addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise);
    void addRect(const CGRect& rect);
    void addRoundedRect(const CGRect& rect, CGFloat cornerRadius);
    void addEllipseInRect(const CGRect& rect);
    void closeSubpath();

    const std::vector<CGPathElement>& elements() const { return elements_; }
    bool isEmpty() const { return elements_.empty(); }
    CGPoint currentPoint() const { return current_; }
    // Smallest rectangle holding every point, arc (its whole circle) and shape of the path.
    CGRect boundingBox() const;

    bool operator==(const CGPath&) const = default;

private:
    std::vector<CGPathElement> elements_;
    CGPoint current_;
};

} // namespace platform
