#include "platform/uikit/UIButton.h"

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::shared_ptr<UIButton> UIButton::buttonWithType(UIButtonType buttonType)
{
    std::shared_ptr<UIButton> button(new UIButton(buttonType));
    button->initWithFrame(CGRectZero);
    return button;
}

std::shared_ptr<UIButton> UIButton::create(const CGRect& frame)
{
    std::shared_ptr<UIButton> button(new UIButton(UIButtonTypeCustom));
    button->initWithFrame(frame);
    return button;
}

void UIButton::initWithFrame(const CGRect& frame)
{
    UIControl::initWithFrame(frame);
    imageView_ = UIImageView::create();
    imageView_->setHidden(true);
    addSubview(imageView_);
    titleLabel_ = UILabel::create();
    titleLabel_->setFont(UIFont::systemFontOfSize(15));
    titleLabel_->setLineBreakMode(NSLineBreakByTruncatingMiddle);
    titleLabel_->setHidden(true);
    addSubview(titleLabel_);
    updateContent();
}

template <class T>
std::optional<T> UIButton::lookup(const std::map<UIControlState, T>& values, UIControlState state)
{
    if (auto it = values.find(state); it != values.end())
        return it->second;
    if (auto it = values.find(UIControlStateNormal); it != values.end())
        return it->second;
    return std::nullopt;
}

void UIButton::setTitle(std::optional<std::string> title, UIControlState state)
{
    titles_[state] = std::move(title);
    updateContent();
}

std::optional<std::string> UIButton::titleForState(UIControlState state) const
{
    auto found = lookup(titles_, state);
    return found ? *found : std::nullopt;
}

void UIButton::setTitleColor(std::optional<UIColor> color, UIControlState state)
{
    titleColors_[state] = color;
    updateContent();
}

std::optional<UIColor> UIButton::titleColorForState(UIControlState state) const
{
    auto found = lookup(titleColors_, state);
    if (found && *found)
        return *found;
    // The platform's own colours for a title without one.
    if (buttonType_ == UIButtonTypeCustom)
        return UIColor::whiteColor();
    if (state & UIControlStateDisabled)
        return UIColor::colorWithWhite(0.56, 1);
    if (state & UIControlStateHighlighted)
        return tintColor().colorWithAlphaComponent(0.2);
    return tintColor();
}

UIColor UIButton::currentTitleColor() const { return titleColorForState(state()).value_or(UIColor::whiteColor()); }

void UIButton::setImage(std::shared_ptr<const UIImage> image, UIControlState state)
{
    images_[state] = std::move(image);
    updateContent();
}

std::shared_ptr<const UIImage> UIButton::imageForState(UIControlState state) const
{
    return lookup(images_, state).value_or(nullptr);
}

void UIButton::setBackgroundImage(std::shared_ptr<const UIImage> image, UIControlState state)
{
    backgroundImages_[state] = std::move(image);
    updateContent();
}

std::shared_ptr<const UIImage> UIButton::backgroundImageForState(UIControlState state) const
{
    return lookup(backgroundImages_, state).value_or(nullptr);
}

void UIButton::setContentEdgeInsets(const UIEdgeInsets& insets)
{
    contentEdgeInsets_ = insets;
    setNeedsLayout();
}

void UIButton::setTitleEdgeInsets(const UIEdgeInsets& insets)
{
    titleEdgeInsets_ = insets;
    setNeedsLayout();
}

void UIButton::setImageEdgeInsets(const UIEdgeInsets& insets)
{
    imageEdgeInsets_ = insets;
    setNeedsLayout();
}

void UIButton::stateDidChange() { updateContent(); }

void UIButton::updateContent()
{
    if (!titleLabel_)
        return;
    const auto title = currentTitle();
    titleLabel_->setText(title.value_or(""));
    titleLabel_->setHidden(!title || title->empty());
    titleLabel_->setTextColor(currentTitleColor());
    auto image = currentImage();
    imageView_->setImage(image);
    imageView_->setHidden(!image);
    if (auto background = currentBackgroundImage()) {
        if (!backgroundImageView_) {
            backgroundImageView_ = UIImageView::create();
            insertSubview(backgroundImageView_, 0);
        }
        backgroundImageView_->setImage(background);
    } else if (backgroundImageView_) {
        backgroundImageView_->removeFromSuperview();
        backgroundImageView_.reset();
    }
    setNeedsLayout();
}

CGRect UIButton::contentRectForBounds(const CGRect& bounds) const
{
    return UIEdgeInsetsInsetRect(bounds, contentEdgeInsets_);
}

CGSize UIButton::imageSizeWithin(CGSize space) const
{
    const auto image = currentImage();
    if (!image)
        return CGSizeZero;
    CGSize size = image->size();
    if (size.width <= 0 || size.height <= 0)
        return CGSizeZero;
    const CGFloat fit = std::min(
        { 1.0, space.width > 0 ? space.width / size.width : 0.0, space.height > 0 ? space.height / size.height : 0.0 });
    return { size.width * std::max<CGFloat>(fit, 0), size.height * std::max<CGFloat>(fit, 0) };
}

CGSize UIButton::titleSize() const
{
    if (!titleLabel_ || titleLabel_->text().empty())
        return CGSizeZero;
    return titleLabel_->sizeThatFits({ CGFLOAT_MAX_VALUE, CGFLOAT_MAX_VALUE });
}

namespace {

// x of an element of width `width` whose group (of width `groupWidth`, starting `offset` into the
// group) is aligned in `space`.
CGFloat alignX(UIControlContentHorizontalAlignment alignment, const CGRect& space, CGFloat groupWidth, CGFloat offset)
{
    switch (alignment) {
    case UIControlContentHorizontalAlignmentLeft:
        return space.origin.x + offset;
    case UIControlContentHorizontalAlignmentRight:
        return CGRectGetMaxX(space) - groupWidth + offset;
    case UIControlContentHorizontalAlignmentCenter:
    case UIControlContentHorizontalAlignmentFill:
        break;
    }
    return CGRectGetMidX(space) - groupWidth / 2 + offset;
}

CGFloat alignY(UIControlContentVerticalAlignment alignment, const CGRect& space, CGFloat height)
{
    switch (alignment) {
    case UIControlContentVerticalAlignmentTop:
        return space.origin.y;
    case UIControlContentVerticalAlignmentBottom:
        return CGRectGetMaxY(space) - height;
    case UIControlContentVerticalAlignmentCenter:
    case UIControlContentVerticalAlignmentFill:
        break;
    }
    return CGRectGetMidY(space) - height / 2;
}

} // namespace

CGRect UIButton::imageRectForContentRect(const CGRect& contentRect) const
{
    const CGRect space = UIEdgeInsetsInsetRect(contentRect, imageEdgeInsets_);
    const CGSize image = imageSizeWithin(space.size);
    if (image.width <= 0)
        return { { CGRectGetMidX(space), CGRectGetMidY(space) }, CGSizeZero };
    const CGSize title = titleSize();
    const CGFloat titleWidth = std::min(title.width, std::max<CGFloat>(0, contentRect.size.width - image.width));
    const CGFloat x = alignX(contentHorizontalAlignment(), space, image.width + titleWidth, 0);
    return { { x, alignY(contentVerticalAlignment(), space, image.height) }, image };
}

CGRect UIButton::titleRectForContentRect(const CGRect& contentRect) const
{
    const CGRect space = UIEdgeInsetsInsetRect(contentRect, titleEdgeInsets_);
    const CGSize image = imageSizeWithin(UIEdgeInsetsInsetRect(contentRect, imageEdgeInsets_).size);
    const CGSize title = titleSize();
    if (title.width <= 0)
        return { { CGRectGetMidX(space), CGRectGetMidY(space) }, CGSizeZero };
    const CGFloat width = std::min(title.width, std::max<CGFloat>(0, space.size.width - image.width));
    const CGFloat height = std::min(title.height, std::max<CGFloat>(0, space.size.height));
    const CGFloat x = alignX(contentHorizontalAlignment(), space, image.width + width, image.width);
    return CGRectMake(x, alignY(contentVerticalAlignment(), space, height), width, height);
}

void UIButton::layoutSubviews()
{
    const CGRect content = contentRectForBounds(bounds());
    if (backgroundImageView_)
        backgroundImageView_->setFrame(bounds());
    imageView_->setFrame(imageRectForContentRect(content));
    titleLabel_->setFrame(titleRectForContentRect(content));
}

CGSize UIButton::sizeThatFits(CGSize)
{
    const auto image = currentImage();
    const CGSize imageSize = image ? image->size() : CGSizeZero;
    const CGSize title = titleSize();
    CGSize size { imageSize.width + title.width + contentEdgeInsets_.left + contentEdgeInsets_.right,
        std::max(imageSize.height, title.height) + contentEdgeInsets_.top + contentEdgeInsets_.bottom };
    if (auto background = currentBackgroundImage()) {
        size.width = std::max(size.width, background->size().width);
        size.height = std::max(size.height, background->size().height);
    }
    return { std::ceil(size.width), std::ceil(size.height) };
}

} // namespace platform
