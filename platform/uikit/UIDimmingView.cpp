#include "platform/uikit/UIDimmingView.h"

#include "platform/uikit/UIWindow.h"

namespace platform {

std::shared_ptr<UIDimmingView> UIDimmingView::showInWindow(const std::shared_ptr<UIWindow>& window,
    const std::shared_ptr<UIView>& panel)
{
    std::shared_ptr<UIDimmingView> dimming(new UIDimmingView());
    dimming->initWithFrame(window ? window->bounds() : CGRectZero);
    dimming->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    dimming->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    if (panel)
        dimming->addSubview(panel);
    if (window)
        window->addSubview(dimming);
    return dimming;
}

} // namespace platform
