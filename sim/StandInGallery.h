#pragma once

// The stand-in application's gallery of the shared widgets, behind the bar button "部件": one row
// per widget family, each opening a screen that uses its widgets as the application's screens
// will — the tab container with badges, the slider of two lists, the banner carousel, the share
// panel, the photo sheet, tiles and dial buttons that dial "10086", and the toast and rating view.
// A person reaches every widget by taps; the control API and the browser test drive it the same
// way.

#include <memory>

namespace platform {
class UIViewController;
} // namespace platform

namespace sim {

inline constexpr char StandInGalleryTitle[] = "部件";

// The rows' titles, in order.
inline constexpr const char* StandInGalleryRows[]
    = { "标签容器", "滑动标签", "轮播", "弹出面板", "操作表", "分享与拨号", "提示与评分" };

std::shared_ptr<platform::UIViewController> makeStandInGallery();

} // namespace sim
