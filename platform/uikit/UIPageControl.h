#pragma once

// A row of page dots, 7 points across and 9 apart, centred in the control; the current page's dot
// in currentPageIndicatorTintColor, the others in pageIndicatorTintColor. A tap on the left or
// right half moves one page back or on and sends value-changed. With hidesForSinglePage, a single
// page shows nothing. The dots are drawn in drawRect.

#include "platform/uikit/UIControl.h"

#include <optional>

namespace platform {

class UIPageControl : public UIControl {
public:
    static std::shared_ptr<UIPageControl> create(const CGRect& frame = CGRectZero);

    long numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(long pages);
    // Kept between 0 and numberOfPages - 1.
    long currentPage() const { return currentPage_; }
    void setCurrentPage(long page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    UIColor pageIndicatorTintColor() const;
    void setPageIndicatorTintColor(std::optional<UIColor> color);
    UIColor currentPageIndicatorTintColor() const;
    void setCurrentPageIndicatorTintColor(std::optional<UIColor> color);

    CGSize sizeForNumberOfPages(long pageCount) const;
    // Where dot `index` is drawn, in the control's bounds.
    CGRect rectForDot(long index) const;

    void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    CGSize sizeThatFits(CGSize size) override;
    void drawRect(const CGRect& rect) override;

    static constexpr CGFloat dotSize = 7;
    static constexpr CGFloat dotSpacing = 9;

protected:
    UIPageControl() = default;

private:
    long numberOfPages_ = 0;
    long currentPage_ = 0;
    bool hidesForSinglePage_ = false;
    std::optional<UIColor> pageIndicatorTintColor_;
    std::optional<UIColor> currentPageIndicatorTintColor_;
};

} // namespace platform
