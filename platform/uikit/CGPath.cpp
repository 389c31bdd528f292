#include "platform/uikit/CGPath.h"

#include <cmath>

namespace platform {

void CGPath::moveToPoint(CGPoint point)
{
    CGPathElement element;
    element.type = CGPathElement::MoveTo;
    element.point = point;
    elements_.push_back(element);
    current_ = point;
}

void CGPath::addLineToPoint(CGPoint point)
{
    CGPathElement element;
    element.type = CGPathElement::LineTo;
    element.point = point;
    elements_.push_back(element);
    current_ = point;
}

void CGPath::addArc(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle, bool clockwise)
{
    CGPathElement element;
    element.type = CGPathElement::Arc;
    element.center = center;
    element.radius = radius;
    element.startAngle = startAngle;
    element.endAngle = endAngle;
    element.clockwise = clockwise;
    elements_.push_back(element);
    current_ = { center.x + radius * std::cos(endAngle), center.y + radius * std::sin(endAngle) };
}

void CGPath::addRect(const CGRect& rect)
{
    CGPathElement element;
    element.type = CGPathElement::Rect;
    element.rect = rect;
    elements_.push_back(element);
    current_ = rect.origin;
}

void CGPath::addRoundedRect(const CGRect& rect, CGFloat cornerRadius)
{
    CGPathElement element;
    element.type = CGPathElement::RoundedRect;
    element.rect = rect;
    element.cornerRadius = cornerRadius;
    elements_.push_back(element);
    current_ = rect.origin;
}

void CGPath::addEllipseInRect(const CGRect& rect)
{
    CGPathElement element;
    element.type = CGPathElement::Ellipse;
    element.rect = rect;
    elements_.push_back(element);
    current_ = rect.origin;
}

void CGPath::closeSubpath()
{
    CGPathElement element;
    element.type = CGPathElement::CloseSubpath;
    elements_.push_back(element);
}

CGRect CGPath::boundingBox() const
{
    CGRect box = CGRectNull;
    auto addPoint = [&box](CGPoint p) { box = CGRectUnion(box, CGRectMake(p.x, p.y, 0, 0)); };
    for (const CGPathElement& element : elements_) {
        switch (element.type) {
        case CGPathElement::MoveTo:
        case CGPathElement::LineTo:
            addPoint(element.point);
            break;
        case CGPathElement::Arc:
            box = CGRectUnion(box,
                CGRectMake(element.center.x - element.radius, element.center.y - element.radius, 2 * element.radius,
                    2 * element.radius));
            break;
        case CGPathElement::Rect:
        case CGPathElement::RoundedRect:
        case CGPathElement::Ellipse:
            box = CGRectUnion(box, CGRectStandardize(element.rect));
            break;
        case CGPathElement::CloseSubpath:
            break;
        }
    }
    return box;
}

} // namespace platform
