#include "platform/uikit/UIScrollView.h"

#include "platform/dispatch/RunLoop.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::shared_ptr<UIView> UIScrollView::zoomedView()
{
    const auto delegate = delegate_.lock();
    return delegate ? delegate->viewForZoomingInScrollView(sharedAs<UIScrollView>()) : nullptr;
}

void UIScrollView::applyZoomScale(CGFloat scale)
{
    if (scale == zoomScale_)
        return;
    const auto self = sharedAs<UIScrollView>();
    if (const auto zoomed = zoomedView(); zoomed && zoomScale_ > 0) {
        const CGRect frame = zoomed->frame();
        const CGFloat ratio = scale / zoomScale_;
        zoomed->setFrame({ frame.origin, { frame.size.width * ratio, frame.size.height * ratio } });
        setContentSize(zoomed->frame().size);
    }
    zoomScale_ = scale;
    if (auto delegate = delegate_.lock())
        delegate->scrollViewDidZoom(self);
}

void UIScrollView::setZoomScale(CGFloat scale)
{
    if (!std::isfinite(scale))
        return;
    applyZoomScale(std::clamp(scale, std::min(minimumZoomScale_, maximumZoomScale_), maximumZoomScale_));
}

void UIScrollView::setZoomScale(CGFloat scale, bool) { setZoomScale(scale); }

bool UIScrollView::canZoom() { return minimumZoomScale_ != maximumZoomScale_ && zoomedView() != nullptr; }

void UIScrollView::pinchBy(CGFloat scale, int steps)
{
    FL_ASSERT_MAIN_THREAD();
    if (!std::isfinite(scale) || scale <= 0 || steps < 1)
        return;
    const CGFloat low = std::min(minimumZoomScale_, maximumZoomScale_);
    const CGFloat high = maximumZoomScale_;
    const auto self = sharedAs<UIScrollView>();
    const auto zoomed = zoomedView();
    if (!zoomed || low == high)
        return;
    stopMotion();
    decelerating_ = false;
    zooming_ = true;
    if (auto delegate = delegate_.lock())
        delegate->scrollViewWillBeginZooming(self, zoomed);
    const CGFloat start = zoomScale_;
    for (int i = 1; i <= steps; ++i) {
        const CGFloat target = std::clamp(start * std::pow(scale, static_cast<double>(i) / steps), low, high);
        if (target == zoomScale_ || zoomScale_ <= 0)
            continue;
        // The content point under the fingers' middle moves with the zoom; the offset follows it.
        const CGSize visible = bounds().size;
        const CGPoint anchor { contentOffset().x + visible.width / 2, contentOffset().y + visible.height / 2 };
        const CGFloat ratio = target / zoomScale_;
        applyZoomScale(target);
        applyContentOffset(
            clampedOffset({ anchor.x * ratio - visible.width / 2, anchor.y * ratio - visible.height / 2 }));
    }
    zooming_ = false;
    if (auto delegate = delegate_.lock())
        delegate->scrollViewDidEndZooming(self, zoomed, zoomScale_);
}

} // namespace platform
