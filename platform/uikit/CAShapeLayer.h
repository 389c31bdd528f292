#pragma once

// A layer that draws a path: filled and/or stroked, with the stroke drawn from strokeStart to
// strokeEnd (fractions of the path's length). The path stays data (see CGPath.h).

#include "platform/uikit/CALayer.h"
#include "platform/uikit/CGPath.h"

#include <string>

namespace platform {

class CAShapeLayer : public CALayer {
public:
    static std::shared_ptr<CAShapeLayer> layer();

    const CGPath& path() const { return path_; }
    void setPath(const CGPath& path) { path_ = path; }
    // Null: not filled. Black by default, as on the platform.
    std::optional<UIColor> fillColor() const { return fillColor_; }
    void setFillColor(std::optional<UIColor> color) { fillColor_ = color; }
    // Null (the default): not stroked.
    std::optional<UIColor> strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<UIColor> color) { strokeColor_ = color; }
    CGFloat lineWidth() const { return lineWidth_; }
    void setLineWidth(CGFloat width) { lineWidth_ = width; }
    CGFloat strokeStart() const { return strokeStart_; }
    void setStrokeStart(CGFloat start) { strokeStart_ = start; }
    CGFloat strokeEnd() const { return strokeEnd_; }
    void setStrokeEnd(CGFloat end) { strokeEnd_ = end; }
    // "butt", "round" or "square".
    const std::string& lineCap() const { return lineCap_; }
    void setLineCap(std::string cap) { lineCap_ = std::move(cap); }

protected:
    CAShapeLayer() = default;

private:
    CGPath path_;
    std::optional<UIColor> fillColor_ = UIColor::blackColor();
    std::optional<UIColor> strokeColor_;
    CGFloat lineWidth_ = 1;
    CGFloat strokeStart_ = 0;
    CGFloat strokeEnd_ = 1;
    std::string lineCap_ = "butt";
};

} // namespace platform
