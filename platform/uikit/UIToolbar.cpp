#include "platform/uikit/UIToolbar.h"

#include <algorithm>

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIBarButtonItemView.h"

namespace platform {

namespace {

constexpr CGFloat edgeMargin = 12;
constexpr CGFloat itemSpacing = 8;
constexpr CGFloat buttonHeight = 30;

} // namespace

std::shared_ptr<UIToolbar> UIToolbar::create(const CGRect& frame)
{
    std::shared_ptr<UIToolbar> bar(new UIToolbar());
    bar->initWithFrame(frame);
    return bar;
}

void UIToolbar::initWithFrame(const CGRect& frame)
{
    UIView::initWithFrame(frame);
    updateBackground();
}

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool /*animated*/)
{
    const std::weak_ptr<UIBarItemHost> none;
    for (const auto& old : items_)
        if (old && std::find(items.begin(), items.end(), old) == items.end())
            old->setHost(none);
    items_ = std::move(items);
    const std::weak_ptr<UIBarItemHost> self = std::static_pointer_cast<UIBarItemHost>(sharedAs<UIToolbar>());
    for (const auto& item : items_)
        if (item)
            item->setHost(self);
    rebuildItemViews();
}

void UIToolbar::barItemDidChange() { rebuildItemViews(); }

void UIToolbar::rebuildItemViews()
{
    for (const auto& view : itemViews_) {
        if (view)
            view->removeFromSuperview();
    }
    itemViews_.clear();
    for (const auto& item : items_) {
        auto view = item ? barButtonItemView(item, tintColor()) : nullptr;
        if (view)
            addSubview(view);
        itemViews_.push_back(std::move(view));
    }
    setNeedsLayout();
}

void UIToolbar::setBarStyle(UIBarStyle style)
{
    barStyle_ = style;
    updateBackground();
}

void UIToolbar::setBarTintColor(std::optional<UIColor> color)
{
    barTintColor_ = color;
    updateBackground();
}

void UIToolbar::updateBackground()
{
    if (barTintColor_)
        setBackgroundColor(*barTintColor_);
    else
        setBackgroundColor(barStyle_ == UIBarStyleBlack ? UIColor::rgb255(20, 20, 20) : UIColor::rgb255(247, 247, 247));
}

CGSize UIToolbar::sizeThatFits(CGSize size) { return { size.width, barHeight }; }

void UIToolbar::layoutSubviews()
{
    UIView::layoutSubviews();
    const CGFloat height = bounds().size.height;
    std::vector<CGFloat> widths(items_.size(), 0);
    CGFloat used = 0;
    int flexible = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        if (!item)
            continue;
        if (item->systemItem() == UIBarButtonSystemItemFlexibleSpace) {
            ++flexible;
            continue;
        }
        if (item->systemItem() == UIBarButtonSystemItemFixedSpace)
            widths[i] = item->width();
        else if (const auto& view = itemViews_[i])
            widths[i] = item->customView() ? view->frame().size.width
                                           : view->sizeThatFits({ CGFLOAT_MAX_VALUE, buttonHeight }).width;
        used += widths[i];
    }
    const CGFloat spacing = items_.size() > 1 ? itemSpacing * static_cast<CGFloat>(items_.size() - 1) : 0;
    const CGFloat room = std::max<CGFloat>(0, bounds().size.width - 2 * edgeMargin - spacing - used);
    CGFloat x = edgeMargin;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        if (item && item->systemItem() == UIBarButtonSystemItemFlexibleSpace)
            widths[i] = room / flexible;
        if (const auto& view = itemViews_[i]) {
            const CGFloat viewHeight = item->customView() ? view->frame().size.height : buttonHeight;
            view->setFrame(CGRectMake(x, (height - viewHeight) / 2, widths[i], viewHeight));
        }
        x += widths[i] + itemSpacing;
    }
}

} // namespace platform
