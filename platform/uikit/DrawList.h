#pragma once

// What a view drew in its drawRect, kept as a list of operations in the view's bounds
// coordinates, in drawing order: filled rectangles, stroked or filled paths, images in rectangles
// and laid-out text. Tests read it to check what a self-drawing view shows, and the simulator
// replays it on a canvas; nothing here rasterises.

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/CGPath.h"
#include "platform/uikit/TextLayout.h"
#include "platform/uikit/UIColor.h"

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace platform {

class UIImage;

struct DrawFillRect {
    CGRect rect;
    UIColor color;
};

struct DrawPath {
    CGPath path;
    std::optional<UIColor> fillColor;
    std::optional<UIColor> strokeColor;
    CGFloat lineWidth = 1;
};

struct DrawImage {
    std::shared_ptr<const UIImage> image;
    CGRect rect;
};

// Text laid out in `rect`: each line's origin is already in view coordinates, and drawing is
// clipped to `clip`.
struct DrawText {
    CGRect rect;
    CGRect clip;
    TextLayoutResult layout;
};

using DrawOp = std::variant<DrawFillRect, DrawPath, DrawImage, DrawText>;

class DrawList {
public:
    const std::vector<DrawOp>& ops() const { return ops_; }
    bool isEmpty() const { return ops_.empty(); }
    void clear() { ops_.clear(); }
    void append(DrawOp op) { ops_.push_back(std::move(op)); }

    // Conveniences for tests: the operations of one kind, in order.
    template <class Op>
    std::vector<Op> opsOfType() const
    {
        std::vector<Op> out;
        for (const DrawOp& op : ops_)
            if (const Op* typed = std::get_if<Op>(&op))
                out.push_back(*typed);
        return out;
    }

private:
    std::vector<DrawOp> ops_;
};

} // namespace platform
