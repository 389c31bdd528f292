/*
 * Builds a banner from three lazily made subviews and animates it: a background whose black fill
 * carries the banner's opacity, plus an image view and a label laid out side by side. The image,
 * text, roundness and border-colour setters update the subview if it exists and keep the value for
 * one made later; image and text changes also redo the layout. A presentation animates
 * currentOpacity to destinationOpacity, waits in a delayed block, animates it to 0 and then runs
 * the completion. Each step captures a strong reference to the banner.
 */
#include "src/ZodoruzOpenApi_IOS/UINotifyView.h"

#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "src/ZodoruzOpenApi_IOS/PerformBlockAfterDelay.h"

#include <limits>

using platform::CGFloat;
using platform::UIColor;

platform::CGRect UINotifyView::defaultFrame() { return platform::CGRectMake(0, 0, 280, 45); }

std::shared_ptr<UINotifyView> UINotifyView::initWithImage(std::shared_ptr<const platform::UIImage> image,
    std::optional<std::string> text)
{
    // The constructor is protected, so make_shared cannot reach it.
    std::shared_ptr<UINotifyView> view(new UINotifyView());
    // The frame must be set before backgroundView runs, since it takes its size from the bounds at
    // creation.
    view->initWithFrame(defaultFrame());
    view->image_ = std::move(image);
    view->text_ = std::move(text);
    // In this order the background lies at the bottom and the text on top.
    view->addSubview(view->backgroundView());
    view->addSubview(view->imageView());
    view->addSubview(view->textLabel());
    view->ajustTextAndImagePosition();
    return view;
}

std::shared_ptr<UINotifyView> UINotifyView::notifyViewWithImage(std::shared_ptr<const platform::UIImage> image,
    std::optional<std::string> text)
{
    return initWithImage(std::move(image), std::move(text));
}

std::shared_ptr<platform::UIView> UINotifyView::backgroundView()
{
    if (!backgroundView_) {
        backgroundView_ = platform::UIView::create(bounds());
        backgroundView_->layer().setCornerRadius(roundness_);
        backgroundView_->layer().setBorderWidth(1);
        backgroundView_->layer().setBorderColor(borderColor_);
        // The fill starts fully transparent; only setCurrentOpacity gives it an alpha.
        backgroundView_->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(0));
    }
    return backgroundView_;
}

std::shared_ptr<platform::UIImageView> UINotifyView::imageView()
{
    if (!imageView_) {
        const auto size = image_ ? image_->size() : platform::CGSizeZero;
        // The frame is half the image's size, so a 40 × 40 image gets a 20 × 20 frame; with no
        // image the frame is empty.
        imageView_ = platform::UIImageView::create(platform::CGRectMake(0, 0, size.width / 2, size.height / 2));
        imageView_->setBackgroundColor(UIColor::clearColor());
        imageView_->setImage(image_);
        imageView_->setAlpha(0);
    }
    return imageView_;
}

std::shared_ptr<platform::UILabel> UINotifyView::textLabel()
{
    if (!textLabel_) {
        textLabel_ = platform::UILabel::create();
        textLabel_->setFont(platform::UIFont::boldSystemFontOfSize(kFontSize));
        textLabel_->setTextColor(UIColor::whiteColor());
        textLabel_->setBackgroundColor(UIColor::clearColor());
        textLabel_->setTextAlignment(platform::NSTextAlignmentCenter);
        // Zero lines lets the label wrap onto as many lines as its height fits.
        textLabel_->setNumberOfLines(0);
        textLabel_->setAlpha(0);
        textLabel_->setText(text_.value_or(""));
    }
    return textLabel_;
}

void UINotifyView::presentWithDuration(float duration, float speed, const std::shared_ptr<platform::UIView>&,
    std::function<void()> completion)
{
    isAnimating_ = true;
    const auto self = sharedAs<UINotifyView>();
    platform::UIView::animateWithDuration(
        speed, [self] { self->setCurrentOpacity(self->destinationOpacity_); },
        [self, duration, speed, completion = std::move(completion)](bool finished) mutable {
            // An interrupted fade-in stops here: no pause and no fade-out follow, and isAnimating_
            // stays true.
            if (finished)
                self->fadeAfter(duration, speed, std::move(completion));
        });
}

void UINotifyView::fadeAfter(double delay, float speed, std::function<void()> completion)
{
    const auto self = sharedAs<UINotifyView>();
    PerformBlockAfterDelay::performBlock(
        self,
        [self, speed, completion = std::move(completion)]() mutable {
            platform::UIView::animateWithDuration(
                speed, [self] { self->setCurrentOpacity(0); },
                [self, completion = std::move(completion)](bool finished) {
                    // The same holds for the fade-out: the completion runs only when the animation
                    // reached its end.
                    if (!finished)
                        return;
                    self->isAnimating_ = false;
                    if (completion)
                        completion();
                });
        },
        delay);
}

void UINotifyView::setCurrentOpacity(float opacity)
{
    // Example: 0.75 shows image and text at alpha 1 over a 75% black fill; 0 hides both and clears
    // the fill.
    const CGFloat shown = opacity > 0 ? 1 : 0;
    if (imageView_)
        imageView_->setAlpha(shown);
    if (textLabel_)
        textLabel_->setAlpha(shown);
    if (backgroundView_)
        backgroundView_->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(opacity));
    currentOpacity_ = opacity;
}

void UINotifyView::setImage(std::shared_ptr<const platform::UIImage> image)
{
    if (imageView_)
        imageView_->setImage(image);
    image_ = std::move(image);
    // The image view keeps the frame size it got at creation; only its position changes here.
    ajustTextAndImagePosition();
}

void UINotifyView::setText(std::optional<std::string> text)
{
    if (textLabel_)
        textLabel_->setText(text.value_or(""));
    text_ = std::move(text);
    ajustTextAndImagePosition();
}

void UINotifyView::setRoundness(float roundness)
{
    if (backgroundView_)
        backgroundView_->layer().setCornerRadius(roundness);
    // The value is stored so that a background view made later gets the same radius.
    roundness_ = roundness;
}

void UINotifyView::setBorderColor(const UIColor& color)
{
    if (backgroundView_)
        backgroundView_->layer().setBorderColor(color);
    borderColor_ = color;
}

void UINotifyView::ajustTextAndImagePosition()
{
    const auto background = backgroundView();
    const CGFloat width = background->frame().size.width;
    const CGFloat height = background->frame().size.height;
    const auto font = platform::UIFont::boldSystemFontOfSize(kFontSize);
    // Width is unbounded and height is the banner's. A missing or empty text measures as zero,
    // which leaves the image centred alone.
    const auto textSize = text_ && !text_->empty() ? platform::UIStringDrawing::sizeWithFont(*text_, font,
                              { std::numeric_limits<CGFloat>::max(), height }, platform::NSLineBreakByWordWrapping)
                                                   : platform::CGSizeZero;
    const auto image = imageView();
    const auto imageSize = image->frame().size;
    // Example: a 280 × 45 banner, a 20 × 20 image and text 100 wide put the image at x (280 − 20 −
    // 100) / 2 = 80, y 12.5, and the label at x 100, 100 wide and 45 high.
    image->setFrame({ (width - imageSize.width - textSize.width) / 2, (height - imageSize.height) / 2, imageSize.width,
        imageSize.height });
    textLabel()->setFrame({ image->frame().origin.x + imageSize.width, 0, textSize.width, height });
}
