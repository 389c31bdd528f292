#include "platform/uikit/UITableViewCell.h"

#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UIBezierPath.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITouch.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The built-in accessories are drawn as stroked paths, so the simulator draws them like any layer.
std::shared_ptr<UIView> strokedAccessory(CGSize size, const std::vector<CGPoint>& points, const UIColor& color)
{
    auto view = UIView::create(CGRectMake(0, 0, size.width, size.height));
    view->setUserInteractionEnabled(false);
    auto shape = CAShapeLayer::layer();
    shape->setFrame(view->bounds());
    UIBezierPath path = UIBezierPath::bezierPath();
    path.moveToPoint(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.addLineToPoint(points[i]);
    shape->setPath(path.CGPath());
    shape->setFillColor(std::nullopt);
    shape->setStrokeColor(color);
    shape->setLineWidth(2);
    view->layer().addSublayer(shape);
    return view;
}

std::shared_ptr<UIView> makeBuiltInAccessory(UITableViewCellAccessoryType type, const UIColor& tint)
{
    switch (type) {
    case UITableViewCellAccessoryNone:
        return nullptr;
    case UITableViewCellAccessoryDisclosureIndicator:
        return strokedAccessory({ 8, 13 }, { { 1, 1 }, { 7, 6.5 }, { 1, 12 } }, UIColor::rgb255(199, 199, 204));
    case UITableViewCellAccessoryCheckmark:
        return strokedAccessory({ 14, 11 }, { { 1, 6 }, { 5, 10 }, { 13, 1 } }, tint);
    case UITableViewCellAccessoryDetailButton:
    case UITableViewCellAccessoryDetailDisclosureButton: {
        auto view = UIView::create(CGRectMake(0, 0, 22, 22));
        view->setUserInteractionEnabled(false);
        auto ring = CAShapeLayer::layer();
        ring->setFrame(view->bounds());
        ring->setPath(UIBezierPath::bezierPathWithOvalInRect(CGRectMake(1, 1, 20, 20)).CGPath());
        ring->setFillColor(std::nullopt);
        ring->setStrokeColor(tint);
        view->layer().addSublayer(ring);
        return view;
    }
    }
    return nullptr;
}

} // namespace

std::shared_ptr<UITableViewCell> UITableViewCell::create(UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<UITableViewCell> cell(new UITableViewCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void UITableViewCell::initWithStyle(UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    style_ = style;
    reuseIdentifier_ = std::move(reuseIdentifier);
    initWithFrame(CGRectMake(0, 0, 320, 44));
    setBackgroundColor(UIColor::whiteColor());
    contentView_ = UIView::create(bounds());
    addSubview(contentView_);
    imageView_ = UIImageView::create();
    contentView_->addSubview(imageView_);
    textLabel_ = UILabel::create();
    textLabel_->setFont(UIFont::systemFontOfSize(style == UITableViewCellStyleValue2 ? 12 : 17));
    if (style == UITableViewCellStyleValue2) {
        textLabel_->setTextAlignment(NSTextAlignmentRight);
        textLabel_->setTextColor(UIColor::rgb255(0, 122, 255));
    }
    contentView_->addSubview(textLabel_);
    if (style != UITableViewCellStyleDefault) {
        detailTextLabel_ = UILabel::create();
        detailTextLabel_->setFont(UIFont::systemFontOfSize(style == UITableViewCellStyleValue1 ? 17 : 12));
        if (style == UITableViewCellStyleValue1) {
            detailTextLabel_->setTextColor(UIColor::rgb255(142, 142, 147));
            detailTextLabel_->setTextAlignment(NSTextAlignmentRight);
        }
        contentView_->addSubview(detailTextLabel_);
    }
    separatorView_ = UIView::create();
    separatorView_->setUserInteractionEnabled(false);
    separatorView_->setBackgroundColor(UIColor::rgb255(200, 199, 204));
    addSubview(separatorView_);
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type)
{
    if (type == accessoryType_)
        return;
    accessoryType_ = type;
    if (builtInAccessory_)
        builtInAccessory_->removeFromSuperview();
    builtInAccessory_ = makeBuiltInAccessory(type, tintColor());
    if (builtInAccessory_ && !accessoryView_)
        addSubview(builtInAccessory_);
    setNeedsLayout();
}

void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view)
{
    if (accessoryView_)
        accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) {
        if (builtInAccessory_)
            builtInAccessory_->removeFromSuperview();
        addSubview(accessoryView_);
    } else if (builtInAccessory_) {
        addSubview(builtInAccessory_);
    }
    setNeedsLayout();
}

std::shared_ptr<UIView> UITableViewCell::visibleAccessoryView() const
{
    return accessoryView_ ? accessoryView_ : builtInAccessory_;
}

void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style)
{
    selectionStyle_ = style;
    updateSelectionLook();
}

void UITableViewCell::setSelected(bool selected, bool)
{
    selected_ = selected;
    updateSelectionLook();
}

void UITableViewCell::setHighlighted(bool highlighted, bool)
{
    highlighted_ = highlighted;
    updateSelectionLook();
}

std::shared_ptr<UIView> UITableViewCell::selectedBackgroundView()
{
    if (!selectedBackgroundView_) {
        selectedBackgroundView_ = UIView::create(bounds());
        selectedBackgroundView_->setBackgroundColor(UIColor::rgb255(217, 217, 217));
    }
    return selectedBackgroundView_;
}

void UITableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view)
{
    if (selectedBackgroundView_)
        selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    updateSelectionLook();
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view)
{
    if (backgroundView_)
        backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_)
        insertSubview(backgroundView_, 0);
    setNeedsLayout();
}

void UITableViewCell::updateSelectionLook()
{
    if (!contentView_)
        return;
    const bool show = (selected_ || highlighted_) && selectionStyle_ != UITableViewCellSelectionStyleNone;
    if (show) {
        auto view = selectedBackgroundView();
        if (view->superview().get() != this)
            insertSubview(view, backgroundView_ ? 1 : 0);
    } else if (selectedBackgroundView_) {
        selectedBackgroundView_->removeFromSuperview();
    }
    textLabel_->setHighlighted(show);
    if (detailTextLabel_)
        detailTextLabel_->setHighlighted(show);
    setNeedsLayout();
}

void UITableViewCell::setSeparatorInset(const UIEdgeInsets& insets)
{
    separatorInset_ = insets;
    separatorInsetSet_ = true;
    setNeedsLayout();
}

void UITableViewCell::setSeparator(bool visible, const UIColor& color, const UIEdgeInsets& tableInset)
{
    separatorView_->setHidden(!visible);
    separatorView_->setBackgroundColor(color);
    if (!separatorInsetSet_ && separatorInset_ != tableInset) {
        separatorInset_ = tableInset;
        setNeedsLayout();
    }
}

void UITableViewCell::prepareForReuse()
{
    setSelected(false);
    setHighlighted(false);
}

void UITableViewCell::layoutStandardLabels(const CGRect& content)
{
    CGFloat x = 15;
    if (auto image = imageView_->image()) {
        CGSize size = image->size();
        if (size.height > content.size.height && size.height > 0)
            size = { size.width * content.size.height / size.height, content.size.height };
        imageView_->setFrame(CGRectMake(15, (content.size.height - size.height) / 2, size.width, size.height));
        x = 15 + size.width + 15;
    }
    const CGFloat right = content.size.width - 15;
    const CGFloat height = content.size.height;
    const CGSize text = textLabel_->sizeThatFits({ right - x, height });
    switch (style_) {
    case UITableViewCellStyleDefault:
        textLabel_->setFrame(CGRectMake(x, 0, std::max<CGFloat>(0, right - x), height));
        break;
    case UITableViewCellStyleValue1: {
        const CGSize detail = detailTextLabel_->sizeThatFits({ right - x, height });
        const CGFloat detailWidth = std::min(detail.width, std::max<CGFloat>(0, right - x));
        detailTextLabel_->setFrame(
            CGRectMake(right - detailWidth, (height - detail.height) / 2, detailWidth, detail.height));
        const CGFloat textWidth = std::min(text.width, std::max<CGFloat>(0, right - detailWidth - 10 - x));
        textLabel_->setFrame(CGRectMake(x, (height - text.height) / 2, textWidth, text.height));
        break;
    }
    case UITableViewCellStyleValue2: {
        const CGSize detail = detailTextLabel_->sizeThatFits({ right - x, height });
        textLabel_->setFrame(CGRectMake(x, (height - text.height) / 2, 76, text.height));
        const CGFloat detailX = x + 76 + 6;
        detailTextLabel_->setFrame(
            CGRectMake(detailX, (height - detail.height) / 2, std::max<CGFloat>(0, right - detailX), detail.height));
        break;
    }
    case UITableViewCellStyleSubtitle: {
        const CGSize detail
            = detailTextLabel_->text().empty() ? CGSizeZero : detailTextLabel_->sizeThatFits({ right - x, height });
        const CGFloat top = (height - text.height - detail.height) / 2;
        textLabel_->setFrame(CGRectMake(x, top, std::max<CGFloat>(0, right - x), text.height));
        detailTextLabel_->setFrame(CGRectMake(x, top + text.height, std::max<CGFloat>(0, right - x), detail.height));
        break;
    }
    }
}

void UITableViewCell::layoutSubviews()
{
    const CGRect b = bounds();
    CGFloat contentWidth = b.size.width;
    if (auto accessory = visibleAccessoryView()) {
        const CGSize size = accessory->frame().size;
        const CGFloat x = b.size.width - 15 - size.width;
        accessory->setFrame(CGRectMake(x, (b.size.height - size.height) / 2, size.width, size.height));
        contentWidth = std::max<CGFloat>(0, x - 10);
    }
    contentView_->setFrame(CGRectMake(0, 0, contentWidth, b.size.height));
    if (backgroundView_)
        backgroundView_->setFrame(b);
    if (selectedBackgroundView_)
        selectedBackgroundView_->setFrame(b);
    layoutStandardLabels(contentView_->bounds());
    separatorView_->setFrame(CGRectMake(separatorInset_.left, b.size.height - 0.5,
        std::max<CGFloat>(0, b.size.width - separatorInset_.left - separatorInset_.right), 0.5));
    bringSubviewToFront(separatorView_);
}

void UITableViewCell::touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    auto table = table_.lock();
    if (!table || !table->allowsSelection())
        return UIView::touchesBegan(touches, event);
    touchTracking_ = true;
    setHighlighted(true);
}

void UITableViewCell::touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    if (!touchTracking_)
        return UIView::touchesMoved(touches, event);
    if (!touches.empty() && !CGRectContainsPoint(bounds(), touches.front()->locationInView(sharedAs<UIView>()))) {
        touchTracking_ = false;
        setHighlighted(false);
    }
}

void UITableViewCell::touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    if (!touchTracking_)
        return UIView::touchesEnded(touches, event);
    const auto self = sharedAs<UITableViewCell>();
    touchTracking_ = false;
    setHighlighted(false);
    if (auto table = table_.lock();
        table && !touches.empty() && CGRectContainsPoint(bounds(), touches.front()->locationInView(self)))
        table->didTapCell(self);
}

void UITableViewCell::touchesCancelled(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    if (!touchTracking_)
        return UIView::touchesCancelled(touches, event);
    touchTracking_ = false;
    setHighlighted(false);
}

} // namespace platform
