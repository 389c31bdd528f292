#pragma once

// The phone's screen: its size in points and its scale, read from the device facts at each call
// (320 × 568 points at scale 2 unless the device layer or a test says otherwise). The status bar
// takes the top 20 points; applicationFrame is what lies below it.

#include "platform/uikit/CGGeometry.h"

namespace platform {

class UIScreen {
public:
    static UIScreen& mainScreen();

    UIScreen(const UIScreen&) = delete;
    UIScreen& operator=(const UIScreen&) = delete;

    CGRect bounds() const;
    CGRect applicationFrame() const;
    CGFloat scale() const;

    static constexpr CGFloat statusBarHeight = 20;

private:
    UIScreen() = default;
};

} // namespace platform
