/*
 * Draws a row of page dots as images. Setting the page count or the current page only stores the
 * value and asks for a redraw. drawRect then draws one image per page at rectForDot, picking the
 * selected or unselected name for each dot.
 */
#include "Common/widgets/QHPageControl.h"

#include "Common/CFunction.h"
#include "platform/uikit/UIImage.h"

std::shared_ptr<QHPageControl> QHPageControl::create(const platform::CGRect& frame, std::string selectedImg,
    std::string unSelectedImg)
{
    std::shared_ptr<QHPageControl> control(new QHPageControl());
    control->initWithFrame(frame);
    control->setBackgroundColor(platform::UIColor::clearColor());
    control->selectedImg_ = std::move(selectedImg);
    control->unSelectedImg_ = std::move(unSelectedImg);
    return control;
}

void QHPageControl::setNumberOfPages(int pages)
{
    numberOfPages_ = pages;
    setNeedsDisplay();
}

void QHPageControl::setCurrentPage(int page)
{
    currentPage_ = page;
    setNeedsDisplay();
}

platform::CGRect QHPageControl::rectForDot(int index) const
{
    const auto size = bounds().size;
    // In a view 6 points high or lower the dot is 2 points under the height, so a height of 5
    // gives 3-point dots.
    const platform::CGFloat d = size.height <= dotSize ? size.height - 2 : dotSize;
    const auto m = static_cast<platform::CGFloat>(numberOfPages_);
    // The row's width counts one point less than its last gap, as the dots always have.
    const platform::CGFloat x = (size.width - (m * d + dotGap * m - 1)) / 2;
    return { x + static_cast<platform::CGFloat>(index) * (d + dotGap), (size.height - d) / 2, d, d };
}

void QHPageControl::drawRect(const platform::CGRect&)
{
    // A page count of 0 or less draws nothing.
    for (int i = 0; i < numberOfPages_; ++i) {
        const bool current = i == currentPage_;
        std::string name = current ? selectedImg_ : unSelectedImg_;
        // A name that CFunction::isEmptyForStr finds empty falls back to the built-in image for
        // that state.
        if (CFunction::isEmptyForStr(nlohmann::json(name)))
            name = current ? "home_loop_point_white" : "home_loop_point_gray";
        // An image that cannot be loaded leaves its dot undrawn, and the other dots still draw.
        if (const auto image = platform::UIImage::imageNamed(name))
            image->drawInRect(rectForDot(i));
    }
}
