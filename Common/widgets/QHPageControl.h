#pragma once

// The carousel's row of page dots, drawn as images: the current page's dot and the others' each
// from an image name, the built-in "home_loop_point_white" and "home_loop_point_gray" standing in
// for a name that is empty. Dots are 6 points square (smaller in a row of 6 points or less), 5
// points apart, centred in the view. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

class QHPageControl : public platform::UIView {
public:
    static constexpr platform::CGFloat dotSize = 6;
    static constexpr platform::CGFloat dotGap = 5;

    // -[QHPageControl initWithFrame:selectedImg:unSelectedImg:]
    static std::shared_ptr<QHPageControl> create(const platform::CGRect& frame, std::string selectedImg,
        std::string unSelectedImg);

    int numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(int pages);
    int getCurrentPage() const { return currentPage_; }
    void setCurrentPage(int page);
    // Where dot `index` is drawn, in the view's bounds.
    platform::CGRect rectForDot(int index) const;

    void drawRect(const platform::CGRect& rect) override;

protected:
    QHPageControl() = default;

private:
    int numberOfPages_ = 0;
    int currentPage_ = 0;
    std::string selectedImg_;
    std::string unSelectedImg_;
};
