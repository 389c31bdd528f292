#pragma once

// The drawing context a view's drawRect draws into: it records operations into a DrawList with
// the graphics state (fill and stroke colours, line width, the path being built) that the
// platform's CGContext functions set. A view pushes its context while drawRect runs
// (UIGraphicsGetCurrentContext answers it), so drawing calls made outside a drawRect do nothing.

#include "platform/uikit/CGPath.h"
#include "platform/uikit/DrawList.h"
#include "platform/uikit/UIColor.h"

#include <optional>

namespace platform {

class CGContext {
public:
    explicit CGContext(DrawList& target)
        : target_(target)
    {
    }
    CGContext(const CGContext&) = delete;
    CGContext& operator=(const CGContext&) = delete;

    void setFillColor(const UIColor& color) { fillColor_ = color; }
    void setStrokeColor(const UIColor& color) { strokeColor_ = color; }
    void setLineWidth(CGFloat width) { lineWidth_ = width; }
    const UIColor& fillColor() const { return fillColor_; }
    const UIColor& strokeColor() const { return strokeColor_; }
    CGFloat lineWidth() const { return lineWidth_; }

    void fillRect(const CGRect& rect);
    void fillEllipseInRect(const CGRect& rect);
    void strokeRect(const CGRect& rect);
    void strokePath(const CGPath& path, CGFloat lineWidth);
    void fillPath(const CGPath& path);

    // The path being built by the CGContext... path functions; drawing it empties it.
    CGPath& currentPath() { return path_; }
    void strokeCurrentPath();
    void fillCurrentPath();

    DrawList& target() { return target_; }

private:
    DrawList& target_;
    UIColor fillColor_ = UIColor::blackColor();
    UIColor strokeColor_ = UIColor::blackColor();
    CGFloat lineWidth_ = 1;
    CGPath path_;
};

using CGContextRef = CGContext*;

// The context drawRect is drawing into, or null outside drawing.
CGContextRef UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(CGContextRef context);
void UIGraphicsPopContext();

void CGContextSetFillColorWithColor(CGContextRef context, const UIColor& color);
void CGContextSetStrokeColorWithColor(CGContextRef context, const UIColor& color);
void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextSetRGBStrokeColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat alpha);
void CGContextSetLineWidth(CGContextRef context, CGFloat width);
void CGContextFillRect(CGContextRef context, const CGRect& rect);
void CGContextStrokeRect(CGContextRef context, const CGRect& rect);
void CGContextFillEllipseInRect(CGContextRef context, const CGRect& rect);
void CGContextMoveToPoint(CGContextRef context, CGFloat x, CGFloat y);
void CGContextAddLineToPoint(CGContextRef context, CGFloat x, CGFloat y);
void CGContextAddRect(CGContextRef context, const CGRect& rect);
void CGContextAddArc(CGContextRef context, CGFloat x, CGFloat y, CGFloat radius, CGFloat startAngle, CGFloat endAngle,
    int clockwise);
void CGContextClosePath(CGContextRef context);
void CGContextStrokePath(CGContextRef context);
void CGContextFillPath(CGContextRef context);
// Fills with the current context's fill colour.
void UIRectFill(const CGRect& rect);

} // namespace platform
