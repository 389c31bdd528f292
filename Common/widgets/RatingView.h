#pragma once

// A row of five stars that a person sets by touch to a whole number of stars, and that shows half
// stars for a rating given to it. Stars are one cell (the largest of the three images) apart by 5
// points, and the view is exactly as wide as the five cells and four gaps. A touch (beginning,
// moving or ending) on a star, or on the gap to its right, rates that star; a touch beyond the
// stars, or one that would rate the same again, changes nothing. The delegate is held weakly.
// Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

namespace platform {
class UIImage;
class UIImageView;
} // namespace platform

class RatingViewDelegate {
public:
    virtual ~RatingViewDelegate() = default;
    virtual void ratingChanged(float /*newRating*/) { }
};

class RatingView : public platform::UIView {
public:
    static constexpr platform::CGFloat starGap = 5;

    static std::shared_ptr<RatingView> create(const platform::CGRect& frame);

    // Loads the three images (an empty partly-selected name takes the unselected image), keeps the
    // delegate and lays out the stars; a new call replaces them.
    void setImagesDeselected(const std::string& deselectedName, const std::string& partlySelectedName,
        const std::string& fullSelectedName, std::weak_ptr<RatingViewDelegate> delegate);
    void displayRating(float rating);
    float rating() const { return starRating_; }

    const std::shared_ptr<platform::UIImageView>& s1() const { return stars_[0]; }
    const std::shared_ptr<platform::UIImageView>& s2() const { return stars_[1]; }
    const std::shared_ptr<platform::UIImageView>& s3() const { return stars_[2]; }
    const std::shared_ptr<platform::UIImageView>& s4() const { return stars_[3]; }
    const std::shared_ptr<platform::UIImageView>& s5() const { return stars_[4]; }

    void touchesBegan(const platform::UITouchSet& touches, const std::shared_ptr<platform::UIEvent>& event) override;
    void touchesMoved(const platform::UITouchSet& touches, const std::shared_ptr<platform::UIEvent>& event) override;
    void touchesEnded(const platform::UITouchSet& touches, const std::shared_ptr<platform::UIEvent>& event) override;

protected:
    RatingView() = default;

private:
    void rateAtTouch(const platform::UITouchSet& touches);

    std::shared_ptr<platform::UIImageView> stars_[5];
    std::shared_ptr<const platform::UIImage> unselectedImage_;
    std::shared_ptr<const platform::UIImage> partlySelectedImage_;
    std::shared_ptr<const platform::UIImage> fullySelectedImage_;
    std::weak_ptr<RatingViewDelegate> viewDelegate_;
    float starRating_ = 0;
    float lastRating_ = 0;
    platform::CGFloat height_ = 0;
    platform::CGFloat width_ = 0;
};
