#include "platform/uikit/UITabBar.h"

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UITabBarItem.h"

#include <algorithm>

namespace platform {

namespace {

constexpr CGFloat imageTop = 4;
constexpr CGFloat imageMaxSide = 30;
constexpr CGFloat titleTop = 35;
constexpr CGFloat titleHeight = 12;
constexpr CGFloat badgeHeight = 18;

UIColor unselectedColor() { return UIColor::rgb255(146, 146, 146); }

} // namespace

std::shared_ptr<UITabBarButton> UITabBarButton::create(const std::shared_ptr<UITabBarItem>& item)
{
    std::shared_ptr<UITabBarButton> button(new UITabBarButton());
    button->initWithFrame(CGRectZero);
    button->item_ = item;
    button->imageView_ = UIImageView::create();
    button->addSubview(button->imageView_);
    button->titleLabel_ = UILabel::create();
    button->titleLabel_->setFont(UIFont::systemFontOfSize(10));
    button->titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    button->addSubview(button->titleLabel_);
    button->badgeLabel_ = UILabel::create();
    button->badgeLabel_->setFont(UIFont::systemFontOfSize(13));
    button->badgeLabel_->setTextColor(UIColor::whiteColor());
    button->badgeLabel_->setTextAlignment(NSTextAlignmentCenter);
    button->badgeLabel_->setBackgroundColor(UIColor::rgb255(255, 59, 48));
    button->badgeLabel_->layer().setCornerRadius(badgeHeight / 2);
    button->badgeLabel_->setClipsToBounds(true);
    button->addSubview(button->badgeLabel_);
    if (item)
        item->setHost(std::static_pointer_cast<UIBarItemHost>(button));
    button->update();
    return button;
}

void UITabBarButton::barItemDidChange() { update(); }

void UITabBarButton::stateDidChange() { update(); }

void UITabBarButton::update()
{
    if (!item_ || !imageView_)
        return;
    auto image = isSelected() && item_->selectedImage() ? item_->selectedImage() : item_->image();
    imageView_->setImage(image);
    titleLabel_->setText(item_->title().value_or(""));
    titleLabel_->setTextColor(isSelected() ? tintColor() : unselectedColor());
    const auto& badge = item_->badgeValue();
    badgeLabel_->setHidden(!badge.has_value());
    badgeLabel_->setText(badge.value_or(""));
    layoutSubviews();
}

void UITabBarButton::layoutSubviews()
{
    UIControl::layoutSubviews();
    const CGFloat width = bounds().size.width;
    CGSize imageSize = imageView_->image() ? imageView_->image()->size() : CGSizeZero;
    const CGFloat shrink = std::max(imageSize.width, imageSize.height) > imageMaxSide
        ? imageMaxSide / std::max(imageSize.width, imageSize.height)
        : 1;
    imageSize = { imageSize.width * shrink, imageSize.height * shrink };
    const CGRect imageFrame = CGRectMake((width - imageSize.width) / 2, imageTop, imageSize.width, imageSize.height);
    imageView_->setFrame(imageFrame);
    titleLabel_->setFrame(CGRectMake(0, titleTop, width, titleHeight));
    const CGFloat textWidth = badgeLabel_->sizeThatFits({ CGFLOAT_MAX_VALUE, badgeHeight }).width;
    const CGFloat badgeWidth = std::max(badgeHeight, textWidth + 10);
    badgeLabel_->setFrame(
        CGRectMake(std::min(CGRectGetMaxX(imageFrame) - 6, width - badgeWidth), imageTop - 2, badgeWidth, badgeHeight));
}

std::shared_ptr<UITabBar> UITabBar::create(const CGRect& frame)
{
    std::shared_ptr<UITabBar> bar(new UITabBar());
    bar->initWithFrame(frame);
    return bar;
}

void UITabBar::initWithFrame(const CGRect& frame)
{
    UIView::initWithFrame(frame);
    translucent_ = barsTranslucentByDefault();
    setBarTintColor(std::nullopt);
}

void UITabBar::setItems(std::vector<std::shared_ptr<UITabBarItem>> items) { setItems(std::move(items), false); }

void UITabBar::setItems(std::vector<std::shared_ptr<UITabBarItem>> items, bool)
{
    const auto self = sharedAs<UITabBar>();
    for (const auto& button : buttons_) {
        button->item()->setHost({});
        button->removeFromSuperview();
    }
    buttons_.clear();
    items_.clear();
    for (auto& item : items)
        if (item)
            items_.push_back(std::move(item));
    if (selectedItem_ && std::find(items_.begin(), items_.end(), selectedItem_) == items_.end())
        selectedItem_.reset();
    std::weak_ptr<UITabBar> weakBar = self;
    for (const auto& item : items_) {
        auto button = UITabBarButton::create(item);
        button->setSelected(item == selectedItem_);
        button->addTarget(
            [weakBar](const std::shared_ptr<UIControl>& sender) {
                auto bar = weakBar.lock();
                auto button = std::dynamic_pointer_cast<UITabBarButton>(sender);
                if (bar && button)
                    bar->buttonTapped(button);
            },
            UIControlEventTouchUpInside);
        addSubview(button);
        buttons_.push_back(button);
    }
    layoutButtons();
}

void UITabBar::setSelectedItem(const std::shared_ptr<UITabBarItem>& item)
{
    selectedItem_ = item && std::find(items_.begin(), items_.end(), item) != items_.end() ? item : nullptr;
    for (const auto& button : buttons_)
        button->setSelected(button->item() == selectedItem_);
}

void UITabBar::setBarTintColor(std::optional<UIColor> color)
{
    barTintColor_ = color;
    setBackgroundColor(color ? *color : UIColor::rgb255(247, 247, 247));
}

CGSize UITabBar::sizeThatFits(CGSize size) { return { size.width, barHeight }; }

void UITabBar::layoutSubviews()
{
    UIView::layoutSubviews();
    layoutButtons();
}

void UITabBar::layoutButtons()
{
    if (buttons_.empty())
        return;
    const CGFloat width = bounds().size.width / static_cast<CGFloat>(buttons_.size());
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame(CGRectMake(width * static_cast<CGFloat>(i), 0, width, barHeight));
}

void UITabBar::buttonTapped(const std::shared_ptr<UITabBarButton>& button)
{
    const auto self = sharedAs<UITabBar>();
    if (auto delegate = delegate_.lock())
        delegate->tabBarDidSelectItem(self, button->item());
}

} // namespace platform
