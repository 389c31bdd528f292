/*
 * Shows a rating on five star image views and lets touches set it. setImagesDeselected must run
 * first: it loads the images, sizes one cell from them and makes the stars. Every touch phase goes
 * through rateAtTouch, which turns the touch's x into a whole-star rating for displayRating.
 * displayRating repaints the stars and tells the delegate. Both paths share lastRating_, so a drag
 * that stays within one star reports once.
 */
#include "Common/widgets/RatingView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UITouch.h"

std::shared_ptr<RatingView> RatingView::create(const platform::CGRect& frame)
{
    // Built with new because the constructor is protected. initWithFrame comes first because
    // setImagesDeselected keeps the frame's origin.
    std::shared_ptr<RatingView> view(new RatingView());
    view->initWithFrame(frame);
    return view;
}

void RatingView::setImagesDeselected(const std::string& deselectedName, const std::string& partlySelectedName,
    const std::string& fullSelectedName, std::weak_ptr<RatingViewDelegate> delegate)
{
    unselectedImage_ = platform::UIImage::imageNamed(deselectedName);
    partlySelectedImage_
        = partlySelectedName.empty() ? unselectedImage_ : platform::UIImage::imageNamed(partlySelectedName);
    fullySelectedImage_ = platform::UIImage::imageNamed(fullSelectedName);
    viewDelegate_ = std::move(delegate);

    height_ = 0;
    width_ = 0;
    // A missing image is skipped. If all three are missing the cell is 0 by 0, and rateAtTouch
    // then ignores every touch.
    for (const auto& image : { unselectedImage_, partlySelectedImage_, fullySelectedImage_ }) {
        if (!image)
            continue;
        width_ = std::max(width_, image->size().width);
        height_ = std::max(height_, image->size().height);
    }
    starRating_ = 0;
    lastRating_ = 0;
    for (std::size_t k = 0; k < 5; ++k) {
        // Earlier stars are taken off the view first, so a second call replaces them rather than
        // stacking them. The rating is reset to 0 without telling the delegate.
        if (stars_[k])
            stars_[k]->removeFromSuperview();
        stars_[k] = platform::UIImageView::create(
            { static_cast<platform::CGFloat>(k) * (width_ + starGap), 0, width_, height_ });
        stars_[k]->setImage(unselectedImage_);
        stars_[k]->setUserInteractionEnabled(false);
        addSubview(stars_[k]);
    }
    // With 20-point images the view becomes 5 * 20 + 4 * 5 = 120 points wide.
    setFrame({ frame().origin.x, frame().origin.y, 5 * width_ + 4 * starGap, height_ });
}

void RatingView::displayRating(float rating)
{
    for (std::size_t k = 0; k < 5; ++k) {
        if (!stars_[k])
            continue;
        const auto star = static_cast<float>(k + 1);
        auto image = unselectedImage_;
        // For rating 2.5, stars 1 and 2 pass the full test. Star 3 passes only the half test (2.5
        // >= 2.5), and stars 4 and 5 stay unselected.
        if (rating >= star - 0.5f)
            image = partlySelectedImage_;
        if (rating >= star)
            image = fullySelectedImage_;
        stars_[k]->setImage(image);
    }
    starRating_ = rating;
    lastRating_ = rating;
    // The delegate hears every call, even one that repeats the current rating.
    if (auto listener = viewDelegate_.lock())
        listener->ratingChanged(rating);
}

void RatingView::rateAtTouch(const platform::UITouchSet& touches)
{
    if (touches.empty() || !(width_ > 0))
        return;
    const platform::CGFloat x = touches.front()->locationInView(sharedAs<platform::UIView>()).x;
    if (x < 0 || x >= bounds().size.width)
        return;
    // A touch on the gap after a star counts for that star.
    const int index = static_cast<int>(std::floor(x / (width_ + starGap)));
    // With 20-point cells, x = 22 gives floor(22 / 25) = 0, which is star 1; x = 30 gives 1, which
    // is star 2. A rating equal to the last one shown is dropped, whether it came from a touch or
    // from displayRating.
    if (index < 0 || index > 4 || static_cast<float>(index + 1) == lastRating_)
        return;
    displayRating(static_cast<float>(index + 1));
}

void RatingView::touchesBegan(const platform::UITouchSet& touches, const std::shared_ptr<platform::UIEvent>&)
{
    rateAtTouch(touches);
}

void RatingView::touchesMoved(const platform::UITouchSet& touches, const std::shared_ptr<platform::UIEvent>&)
{
    rateAtTouch(touches);
}

void RatingView::touchesEnded(const platform::UITouchSet& touches, const std::shared_ptr<platform::UIEvent>&)
{
    rateAtTouch(touches);
}
