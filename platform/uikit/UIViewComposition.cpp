#include "platform/uikit/UIViewComposition.h"

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIDriverWalk.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UITabBar.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Below this a fill is a tint or a dimming layer (a sheet's dimming view, a caption's shade) and
// draws as it is; from it up the view is a bar whose content must stay readable.
constexpr double barFillAlpha = 0.6;
// The phone's bars let about this much of their own colour through; what lies under them shows
// only as a blurred, dimmed shade.
constexpr double barOpacity = 0.94;
constexpr CGFloat barBlurRadius = 8;

bool isTranslucentBar(const UIView& view)
{
    if (const auto* bar = dynamic_cast<const UINavigationBar*>(&view))
        return bar->isTranslucent();
    if (const auto* bar = dynamic_cast<const UITabBar*>(&view))
        return bar->isTranslucent();
    return false;
}

} // namespace

std::optional<UIBackdrop> backdropOf(const UIView& view)
{
    const auto fill = view.backgroundColor();
    if (!fill || fill->alpha() >= 1 || fill->isClear())
        return std::nullopt;
    if (fill->alpha() < barFillAlpha && !isTranslucentBar(view))
        return std::nullopt;
    return UIBackdrop { fill->colorWithAlphaComponent(std::max(fill->alpha(), barOpacity)), barBlurRadius };
}

UIColor composedColor(const UIColor& over, const UIColor& under)
{
    const double a = over.alpha() + under.alpha() * (1 - over.alpha());
    if (a <= 0)
        return UIColor::clearColor();
    const auto channel = [&](double top, double bottom) {
        return (top * over.alpha() + bottom * under.alpha() * (1 - over.alpha())) / a;
    };
    return UIColor::colorWithRed(channel(over.red(), under.red()), channel(over.green(), under.green()),
        channel(over.blue(), under.blue()), a);
}

std::optional<UIColor> shownColorAt(const std::shared_ptr<UIWindow>& window, CGPoint point)
{
    std::optional<UIColor> shown;
    detail::walkVisible(window, [&](const std::shared_ptr<UIView>& view, const CGRect& rect) {
        // A navigation bar right under the status bar reaches up behind it, as the phone draws it.
        CGRect covered = rect;
        if (dynamic_cast<const UINavigationBar*>(view.get()) && std::abs(rect.origin.y - 20) < 0.5)
            covered = CGRectMake(rect.origin.x, 0, rect.size.width, rect.size.height + 20);
        if (!CGRectContainsPoint(covered, point))
            return;
        const auto* picture = dynamic_cast<const UIImageView*>(view.get());
        if ((picture && picture->image()) || view->layer().contents()) {
            shown.reset();
            return;
        }
        const auto fill = view->backgroundColor();
        if (!fill || fill->isClear())
            return;
        const auto backdrop = backdropOf(*view);
        UIColor top = backdrop ? backdrop->fill : *fill;
        top = top.colorWithAlphaComponent(top.alpha() * std::clamp<double>(view->alpha(), 0, 1));
        // Over a picture the result is as unknown as the picture, unless the fill hides it.
        if (!shown && top.alpha() < 1)
            return;
        shown = shown ? composedColor(top, *shown) : top;
    });
    return shown;
}

double perceivedBrightness(const UIColor& color)
{
    return 0.299 * color.red() + 0.587 * color.green() + 0.114 * color.blue();
}

} // namespace platform
