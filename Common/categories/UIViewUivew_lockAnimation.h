#pragma once

// A short sideways shake of a view (the category UIView(Uivew_lockAnimation)): the layer's
// position runs from 10 points right of its place to 10 points left and back, ease-in-ease-out,
// 0.08 s each way, three times.

namespace platform {
class UIView;
}

namespace UIViewUivew_lockAnimation {

inline constexpr char animationKey[] = "lockAnimation";

void lockAnimation(platform::UIView& view);

} // namespace UIViewUivew_lockAnimation
