#include "platform/uikit/UIBezierPath.h"

#include "platform/uikit/CGContext.h"

namespace platform {

UIBezierPath UIBezierPath::bezierPath() { return UIBezierPath(); }

UIBezierPath UIBezierPath::bezierPathWithRect(const CGRect& rect)
{
    UIBezierPath path;
    path.path_.addRect(rect);
    return path;
}

UIBezierPath UIBezierPath::bezierPathWithOvalInRect(const CGRect& rect)
{
    UIBezierPath path;
    path.path_.addEllipseInRect(rect);
    return path;
}

UIBezierPath UIBezierPath::bezierPathWithRoundedRect(const CGRect& rect, CGFloat cornerRadius)
{
    UIBezierPath path;
    path.path_.addRoundedRect(rect, cornerRadius);
    return path;
}

UIBezierPath UIBezierPath::bezierPathWithArcCenter(CGPoint center, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
    bool clockwise)
{
    UIBezierPath path;
    path.path_.addArc(center, radius, startAngle, endAngle, clockwise);
    return path;
}

void UIBezierPath::stroke() const
{
    if (CGContext* context = UIGraphicsGetCurrentContext())
        context->strokePath(path_, lineWidth_);
}

void UIBezierPath::fill() const
{
    if (CGContext* context = UIGraphicsGetCurrentContext())
        context->fillPath(path_);
}

} // namespace platform
