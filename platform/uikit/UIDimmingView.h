#pragma once

// The dimmed layer that an alert or an action sheet puts over a whole window: it takes every touch
// outside the panel it holds, so the screen below cannot be used while the panel shows.

#include "platform/uikit/UIView.h"

namespace platform {

class UIDimmingView : public UIView {
public:
    // Covers `window` (added in front of everything in it) and holds `panel`.
    static std::shared_ptr<UIDimmingView> showInWindow(const std::shared_ptr<UIWindow>& window,
        const std::shared_ptr<UIView>& panel);

protected:
    UIDimmingView() = default;
};

} // namespace platform
