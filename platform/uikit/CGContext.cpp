#include "platform/uikit/CGContext.h"

#include <vector>

namespace platform {

void CGContext::fillRect(const CGRect& rect) { target_.append(DrawFillRect { rect, fillColor_ }); }

void CGContext::fillEllipseInRect(const CGRect& rect)
{
    CGPath path;
    path.addEllipseInRect(rect);
    fillPath(path);
}

void CGContext::strokeRect(const CGRect& rect)
{
    CGPath path;
    path.addRect(rect);
    strokePath(path, lineWidth_);
}

void CGContext::strokePath(const CGPath& path, CGFloat lineWidth)
{
    target_.append(DrawPath { path, std::nullopt, strokeColor_, lineWidth });
}

void CGContext::fillPath(const CGPath& path)
{
    target_.append(DrawPath { path, fillColor_, std::nullopt, lineWidth_ });
}

void CGContext::strokeCurrentPath()
{
    strokePath(path_, lineWidth_);
    path_ = CGPath();
}

void CGContext::fillCurrentPath()
{
    fillPath(path_);
    path_ = CGPath();
}

namespace {
// Drawing runs on the main thread only, one drawRect inside another at most when a view draws
// another view's content, hence a stack.
std::vector<CGContextRef>& contextStack()
{
    static std::vector<CGContextRef> stack;
    return stack;
}
} // namespace

CGContextRef UIGraphicsGetCurrentContext() { return contextStack().empty() ? nullptr : contextStack().back(); }

void UIGraphicsPushContext(CGContextRef context) { contextStack().push_back(context); }

void UIGraphicsPopContext()
{
    if (!contextStack().empty())
        contextStack().pop_back();
}

void CGContextSetFillColorWithColor(CGContextRef context, const UIColor& color)
{
    if (context)
        context->setFillColor(color);
}

void CGContextSetStrokeColorWithColor(CGContextRef context, const UIColor& color)
{
    if (context)
        context->setStrokeColor(color);
}

void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    CGContextSetFillColorWithColor(context, UIColor::colorWithRed(red, green, blue, alpha));
}

void CGContextSetRGBStrokeColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha)
{
    CGContextSetStrokeColorWithColor(context, UIColor::colorWithRed(red, green, blue, alpha));
}

void CGContextSetLineWidth(CGContextRef context, CGFloat width)
{
    if (context)
        context->setLineWidth(width);
}

void CGContextFillRect(CGContextRef context, const CGRect& rect)
{
    if (context)
        context->fillRect(rect);
}

void CGContextStrokeRect(CGContextRef context, const CGRect& rect)
{
    if (context)
        context->strokeRect(rect);
}

void CGContextFillEllipseInRect(CGContextRef context, const CGRect& rect)
{
    if (context)
        context->fillEllipseInRect(rect);
}

void CGContextMoveToPoint(CGContextRef context, CGFloat x, CGFloat y)
{
    if (context)
        context->currentPath().moveToPoint({ x, y });
}

void CGContextAddLineToPoint(CGContextRef context, CGFloat x, CGFloat y)
{
    if (context)
        context->currentPath().addLineToPoint({ x, y });
}

void CGContextAddRect(CGContextRef context, const CGRect& rect)
{
    if (context)
        context->currentPath().addRect(rect);
}

void CGContextAddArc(CGContextRef context, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
    int clockwise)
{
    // The platform's flag names "clockwise" in flipped (y-up) coordinates; in the view's own
    // y-down coordinates it is the other way round.
    if (context)
        context->currentPath().addArc({ x, y }, radius, startAngle, endAngle, clockwise == 0);
}

void CGContextClosePath(CGContextRef context)
{
    if (context)
        context->currentPath().closeSubpath();
}

void CGContextStrokePath(CGContextRef context)
{
    if (context)
        context->strokeCurrentPath();
}

void CGContextFillPath(CGContextRef context)
{
    if (context)
        context->fillCurrentPath();
}

void UIRectFill(const CGRect& rect) { CGContextFillRect(UIGraphicsGetCurrentContext(), rect); }

} // namespace platform
