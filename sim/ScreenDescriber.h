#pragma once

// The screen as the simulator serves it: the visible view tree of a window as JSON, each node with
// a stable `id`, its class, its frame in window points and what it shows (text, image, colours,
// corners, border, clipping), plus the operations it drew (filled rectangles, paths, images and
// laid-out text lines, in its own bounds' coordinates) and the layers added to it by code (shape
// layers), so the page can draw exactly what the phone laid out.
//
// Visibility follows the platform's rule (UIDriver.h): hidden and nearly transparent views are
// left out with everything inside them, and so are views wholly outside the window or a clipping
// ancestor; a view that does not show itself still appears when it holds a view that does.
//
// Images are named by an id of their own and served by the simulator at /api/image/<id>.
// Main thread only.

#include "sim/WeakIdMap.h"

#include "platform/uikit/CGGeometry.h"

#include <nlohmann/json.hpp>

#include <memory>

namespace platform {
class UIImage;
class UIView;
class UIWindow;
} // namespace platform

namespace sim {

class ScreenDescriber {
public:
    ScreenDescriber(WeakIdMap<platform::UIView>& views, WeakIdMap<const platform::UIImage>& images);

    // The node of `window` and its visible subviews; null when there is no window.
    nlohmann::json describeWindow(const std::shared_ptr<platform::UIWindow>& window) const;

private:
    nlohmann::json describeNode(const std::shared_ptr<platform::UIView>& view, const platform::CGRect& clip) const;
    void describeLooks(platform::UIView& view, nlohmann::json& node) const;
    void describeContent(platform::UIView& view, nlohmann::json& node) const;
    nlohmann::json describeDrawing(platform::UIView& view) const;
    nlohmann::json describeExtraLayers(const platform::UIView& view) const;
    nlohmann::json imageJSON(const std::shared_ptr<const platform::UIImage>& image) const;

    WeakIdMap<platform::UIView>& views_;
    WeakIdMap<const platform::UIImage>& images_;
};

} // namespace sim
