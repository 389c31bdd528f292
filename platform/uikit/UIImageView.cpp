#include "platform/uikit/UIImageView.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIImage.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::shared_ptr<UIImageView> UIImageView::create(const CGRect& frame)
{
    std::shared_ptr<UIImageView> view(new UIImageView());
    view->initWithFrame(frame);
    return view;
}

std::shared_ptr<UIImageView> UIImageView::createWithImage(std::shared_ptr<const UIImage> image,
    std::shared_ptr<const UIImage> highlightedImage)
{
    const CGSize size = image ? image->size() : CGSizeZero;
    auto view = create(CGRectMake(0, 0, size.width, size.height));
    view->setImage(std::move(image));
    view->setHighlightedImage(std::move(highlightedImage));
    return view;
}

void UIImageView::initWithFrame(const CGRect& frame)
{
    UIView::initWithFrame(frame);
    setUserInteractionEnabled(false);
}

void UIImageView::setImage(std::shared_ptr<const UIImage> image)
{
    image_ = std::move(image);
    setNeedsDisplay();
}

void UIImageView::setHighlightedImage(std::shared_ptr<const UIImage> image)
{
    highlightedImage_ = std::move(image);
    setNeedsDisplay();
}

void UIImageView::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void UIImageView::setAnimationImages(std::vector<std::shared_ptr<const UIImage>> images)
{
    animationImages_ = std::move(images);
    animationImages_.erase(std::remove(animationImages_.begin(), animationImages_.end(), nullptr),
        animationImages_.end());
    if (animationImages_.empty())
        animating_ = false;
    setNeedsDisplay();
}

double UIImageView::effectiveDuration() const
{
    return animationDuration_ > 0 ? animationDuration_ : static_cast<double>(animationImages_.size()) / 30.0;
}

void UIImageView::startAnimating()
{
    if (animationImages_.empty() || isAnimating())
        return;
    animating_ = true;
    animationStart_ = RunLoop::main().monotonicNow();
    setNeedsDisplay();
}

void UIImageView::stopAnimating()
{
    animating_ = false;
    setNeedsDisplay();
}

bool UIImageView::isAnimating() const
{
    if (!animating_ || animationImages_.empty())
        return false;
    if (animationRepeatCount_ <= 0)
        return true;
    const double elapsed = RunLoop::main().monotonicNow() - animationStart_;
    return elapsed < effectiveDuration() * static_cast<double>(animationRepeatCount_);
}

long UIImageView::currentAnimationFrame() const
{
    if (!isAnimating())
        return -1;
    const double duration = effectiveDuration();
    const auto count = static_cast<long>(animationImages_.size());
    if (duration <= 0)
        return 0;
    const double elapsed = RunLoop::main().monotonicNow() - animationStart_;
    const double phase = std::fmod(std::max(0.0, elapsed), duration) / duration;
    return std::min(count - 1, static_cast<long>(std::floor(phase * static_cast<double>(count))));
}

std::shared_ptr<const UIImage> UIImageView::displayedImage() const
{
    const long frame = currentAnimationFrame();
    if (frame >= 0)
        return animationImages_[static_cast<std::size_t>(frame)];
    if (highlighted_ && highlightedImage_)
        return highlightedImage_;
    return image_;
}

CGRect UIImageView::imageRectForBounds(const CGRect& bounds) const
{
    const auto image = displayedImage();
    if (!image)
        return CGRectZero;
    const CGSize is = image->size();
    const CGSize bs = bounds.size;
    auto at = [&](CGFloat x, CGFloat y) {
        return CGRectMake(bounds.origin.x + x, bounds.origin.y + y, is.width, is.height);
    };
    switch (contentMode()) {
    case UIViewContentModeScaleToFill:
    case UIViewContentModeRedraw:
        return bounds;
    case UIViewContentModeScaleAspectFit:
    case UIViewContentModeScaleAspectFill: {
        if (is.width <= 0 || is.height <= 0)
            return bounds;
        const CGFloat fx = bs.width / is.width;
        const CGFloat fy = bs.height / is.height;
        const CGFloat f = contentMode() == UIViewContentModeScaleAspectFit ? std::min(fx, fy) : std::max(fx, fy);
        const CGSize s { is.width * f, is.height * f };
        return CGRectMake(bounds.origin.x + (bs.width - s.width) / 2, bounds.origin.y + (bs.height - s.height) / 2,
            s.width, s.height);
    }
    case UIViewContentModeCenter:
        return at((bs.width - is.width) / 2, (bs.height - is.height) / 2);
    case UIViewContentModeTop:
        return at((bs.width - is.width) / 2, 0);
    case UIViewContentModeBottom:
        return at((bs.width - is.width) / 2, bs.height - is.height);
    case UIViewContentModeLeft:
        return at(0, (bs.height - is.height) / 2);
    case UIViewContentModeRight:
        return at(bs.width - is.width, (bs.height - is.height) / 2);
    case UIViewContentModeTopLeft:
        return at(0, 0);
    case UIViewContentModeTopRight:
        return at(bs.width - is.width, 0);
    case UIViewContentModeBottomLeft:
        return at(0, bs.height - is.height);
    case UIViewContentModeBottomRight:
        return at(bs.width - is.width, bs.height - is.height);
    }
    return bounds;
}

CGSize UIImageView::sizeThatFits(CGSize) { return image_ ? image_->size() : CGSizeZero; }

void UIImageView::drawRect(const CGRect&)
{
    if (auto image = displayedImage())
        image->drawInRect(imageRectForBounds(bounds()));
}

} // namespace platform
