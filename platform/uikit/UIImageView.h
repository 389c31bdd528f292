#pragma once

// A view that shows an image, placed in its bounds by its content mode, or its highlighted image
// while highlighted, or — while animating — its animation images in turn, each for
// animationDuration / count seconds of the main run loop's clock, repeating animationRepeatCount
// times (0: for ever). The frame shown is worked out from the clock when asked for, so nothing
// runs between frames; a drawer that wants the animation to move redraws the view.
// An image view ignores touches unless told otherwise.

#include "platform/uikit/UIView.h"

#include <memory>
#include <vector>

namespace platform {

class UIImage;

class UIImageView : public UIView {
public:
    static std::shared_ptr<UIImageView> create(const CGRect& frame = CGRectZero);
    // initWithImage: the view takes the image's size.
    static std::shared_ptr<UIImageView> createWithImage(std::shared_ptr<const UIImage> image,
        std::shared_ptr<const UIImage> highlightedImage = nullptr);

    const std::shared_ptr<const UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<const UIImage> image);
    const std::shared_ptr<const UIImage>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::shared_ptr<const UIImage> image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    const std::vector<std::shared_ptr<const UIImage>>& animationImages() const { return animationImages_; }
    void setAnimationImages(std::vector<std::shared_ptr<const UIImage>> images);
    // 0: one thirtieth of a second per image.
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    long animationRepeatCount() const { return animationRepeatCount_; }
    void setAnimationRepeatCount(long count) { animationRepeatCount_ = count; }
    void startAnimating();
    void stopAnimating();
    // False again once a finite number of repeats has run out.
    bool isAnimating() const;
    // The image on screen now: the current animation image while animating, else the
    // highlighted image while highlighted (when there is one), else the image.
    std::shared_ptr<const UIImage> displayedImage() const;
    // Index into animationImages of the frame shown, or -1 when not animating.
    long currentAnimationFrame() const;

    // Where the displayed image is drawn inside the bounds, by the content mode.
    CGRect imageRectForBounds(const CGRect& bounds) const;
    CGSize sizeThatFits(CGSize size) override;
    void drawRect(const CGRect& rect) override;

protected:
    UIImageView() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    double effectiveDuration() const;

    std::shared_ptr<const UIImage> image_;
    std::shared_ptr<const UIImage> highlightedImage_;
    bool highlighted_ = false;
    std::vector<std::shared_ptr<const UIImage>> animationImages_;
    double animationDuration_ = 0;
    long animationRepeatCount_ = 0;
    bool animating_ = false;
    double animationStart_ = 0;
};

} // namespace platform
