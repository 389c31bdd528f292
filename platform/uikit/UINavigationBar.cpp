#include "platform/uikit/UINavigationBar.h"

#include "platform/foundation/UIDevice.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIBarButtonItemView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationItem.h"

#include <algorithm>

namespace platform {

namespace {

constexpr CGFloat edgeMargin = 16;
constexpr CGFloat backButtonMargin = 8;
// What a back button says when the previous item has no title, or its title does not fit.
constexpr const char* genericBackTitle = "返回";
constexpr CGFloat itemSpacing = 8;
constexpr CGFloat barButtonHeight = 30;

// The bar's own colour when no bar tint is set: the platform's light grey.
UIColor defaultBarColor() { return UIColor::rgb255(247, 247, 247); }

} // namespace

std::shared_ptr<UINavigationBar> UINavigationBar::create(const CGRect& frame)
{
    std::shared_ptr<UINavigationBar> bar(new UINavigationBar());
    bar->initWithFrame(frame);
    return bar;
}

bool barsTranslucentByDefault() { return UIDevice::currentDevice().systemVersionIsAtLeast(7); }

void UINavigationBar::initWithFrame(const CGRect& frame)
{
    UIView::initWithFrame(frame);
    translucent_ = barsTranslucentByDefault();
    const Appearance& proxy = appearance();
    if (proxy.tintColor)
        setTintColor(proxy.tintColor);
    barTintColor_ = proxy.barTintColor;
    if (proxy.translucent)
        translucent_ = *proxy.translucent;
    if (proxy.titleTextAttributes)
        titleTextAttributes_ = *proxy.titleTextAttributes;
    backIndicatorImage_ = proxy.backIndicatorImage;
    backIndicatorMask_ = proxy.backIndicatorTransitionMaskImage;
    updateBackground();
}

UINavigationBar::Appearance& UINavigationBar::appearance()
{
    static Appearance proxy;
    return proxy;
}

void UINavigationBar::resetAppearanceForTesting() { appearance() = Appearance {}; }

void UINavigationBar::setItems(std::vector<std::shared_ptr<UINavigationItem>> items, bool)
{
    const std::weak_ptr<UIBarItemHost> none;
    for (const auto& old : items_)
        if (std::find(items.begin(), items.end(), old) == items.end())
            old->setHost(none);
    items_.clear();
    for (auto& item : items)
        if (item)
            items_.push_back(std::move(item));
    const std::weak_ptr<UIBarItemHost> self = std::static_pointer_cast<UIBarItemHost>(sharedAs<UINavigationBar>());
    for (const auto& item : items_)
        item->setHost(self);
    rebuild();
}

void UINavigationBar::pushNavigationItem(const std::shared_ptr<UINavigationItem>& item, bool animated)
{
    if (!item)
        return;
    auto items = items_;
    items.push_back(item);
    setItems(std::move(items), animated);
}

std::shared_ptr<UINavigationItem> UINavigationBar::popNavigationItemAnimated(bool animated)
{
    if (items_.empty())
        return nullptr;
    auto items = items_;
    auto popped = items.back();
    items.pop_back();
    setItems(std::move(items), animated);
    return popped;
}

std::shared_ptr<UINavigationItem> UINavigationBar::topItem() const { return items_.empty() ? nullptr : items_.back(); }

std::shared_ptr<UINavigationItem> UINavigationBar::backItem() const
{
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void UINavigationBar::setBarTintColor(std::optional<UIColor> color)
{
    barTintColor_ = color;
    updateBackground();
}

void UINavigationBar::setTitleTextAttributes(const NSTextAttributes& attributes)
{
    titleTextAttributes_ = attributes;
    rebuild();
}

void UINavigationBar::setBackIndicatorImage(std::shared_ptr<const UIImage> image)
{
    backIndicatorImage_ = std::move(image);
    rebuild();
}

void UINavigationBar::updateBackground() { setBackgroundColor(barTintColor_ ? *barTintColor_ : defaultBarColor()); }

CGSize UINavigationBar::sizeThatFits(CGSize size) { return { size.width, barHeight }; }

void UINavigationBar::barItemDidChange() { rebuild(); }

std::shared_ptr<UIView> UINavigationBar::viewForItem(const std::shared_ptr<UIBarButtonItem>& item)
{
    return barButtonItemView(item, tintColor());
}

void UINavigationBar::rebuild()
{
    const auto self = sharedAs<UINavigationBar>();
    auto remove = [](const std::shared_ptr<UIView>& view) {
        if (view)
            view->removeFromSuperview();
    };
    remove(titleLabel_);
    remove(titleView_);
    remove(backButton_);
    for (const auto& [item, view] : leftViews_)
        remove(view);
    for (const auto& [item, view] : rightViews_)
        remove(view);
    titleLabel_.reset();
    titleView_.reset();
    backButton_.reset();
    leftViews_.clear();
    rightViews_.clear();

    const auto top = topItem();
    if (!top)
        return;
    const std::weak_ptr<UIBarItemHost> host = std::static_pointer_cast<UIBarItemHost>(self);
    for (const auto& item : top->leftBarButtonItems()) {
        item->setHost(host);
        auto view = viewForItem(item);
        if (view)
            addSubview(view);
        leftViews_.emplace_back(item, view);
    }
    for (const auto& item : top->rightBarButtonItems()) {
        item->setHost(host);
        auto view = viewForItem(item);
        if (view)
            addSubview(view);
        rightViews_.emplace_back(item, view);
    }
    const auto back = backItem();
    if (leftViews_.empty() && back && !top->hidesBackButton()) {
        std::optional<std::string> title = back->title();
        if (back->backBarButtonItem())
            title = back->backBarButtonItem()->title();
        backButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
        backButtonTitle_ = title ? *title : std::string(genericBackTitle);
        backButton_->setTitle(backButtonTitle_, UIControlStateNormal);
        backButton_->setImage(backIndicatorImage_, UIControlStateNormal);
        backButton_->setTitleColor(tintColor(), UIControlStateNormal);
        backButton_->setTitleColor(tintColor().colorWithAlphaComponent(0.2), UIControlStateHighlighted);
        backButton_->titleLabel()->setFont(UIFont::systemFontOfSize(17));
        const UIOffset shift
            = UIBarButtonItem::appearance().backButtonTitlePositionAdjustmentForBarMetrics(UIBarMetricsDefault);
        backButton_->setTitleEdgeInsets(
            UIEdgeInsetsMake(shift.vertical, shift.horizontal, -shift.vertical, -shift.horizontal));
        std::weak_ptr<UINavigationBar> weakBar = self;
        backButton_->addTarget(
            [weakBar](const std::shared_ptr<UIControl>&) {
                if (auto bar = weakBar.lock())
                    bar->backButtonTapped();
            },
            UIControlEventTouchUpInside);
        addSubview(backButton_);
    }
    if (top->titleView()) {
        titleView_ = top->titleView();
        addSubview(titleView_);
    } else {
        titleLabel_ = UILabel::create();
        titleLabel_->setText(top->title().value_or(""));
        titleLabel_->setFont(titleTextAttributes_.font.value_or(UIFont::boldSystemFontOfSize(17)));
        titleLabel_->setTextColor(titleTextAttributes_.foregroundColor.value_or(UIColor::blackColor()));
        titleLabel_->setTextAlignment(NSTextAlignmentCenter);
        addSubview(titleLabel_);
    }
    layoutContent();
}

void UINavigationBar::layoutSubviews()
{
    UIView::layoutSubviews();
    layoutContent();
}

std::shared_ptr<const UIImage> UINavigationBar::backgroundImageForBarMetrics(UIBarMetrics barMetrics) const
{
    const auto found = backgroundImages_.find(barMetrics);
    return found == backgroundImages_.end() ? nullptr : found->second;
}

void UINavigationBar::setBackgroundImage(std::shared_ptr<const UIImage> image, UIBarMetrics barMetrics)
{
    backgroundImages_[barMetrics] = image;
    if (barMetrics != UIBarMetricsDefault)
        return;
    if (backgroundImageView_)
        backgroundImageView_->removeFromSuperview();
    backgroundImageView_.reset();
    if (!image)
        return;
    const auto view = UIImageView::createWithImage(std::move(image));
    view->setFrame(bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    insertSubview(view, 0);
    backgroundImageView_ = view;
}

void UINavigationBar::layoutContent()
{
    const CGFloat width = bounds().size.width;
    const CGFloat height = bounds().size.height;
    auto sizeOf = [](const std::shared_ptr<UIBarButtonItem>& item, const std::shared_ptr<UIView>& view) {
        if (item->customView())
            return view->frame().size;
        const CGSize fitting = view->sizeThatFits({ CGFLOAT_MAX_VALUE, barButtonHeight });
        return CGSize { fitting.width, barButtonHeight };
    };

    CGFloat left = edgeMargin;
    if (backButton_) {
        // As on the phone, a previous title that would push the centred title aside gives way to
        // "返回", and that to the bare arrow: the title keeps the middle of the bar.
        CGFloat titleWidth = 0;
        if (titleView_)
            titleWidth = titleView_->frame().size.width;
        else if (titleLabel_)
            titleWidth = titleLabel_->sizeThatFits({ CGFLOAT_MAX_VALUE, height }).width;
        const CGFloat room = (width - titleWidth) / 2 - itemSpacing - backButtonMargin;
        CGSize size;
        for (const std::string& candidate : { backButtonTitle_, std::string(genericBackTitle), std::string() }) {
            backButton_->setTitle(candidate, UIControlStateNormal);
            size = backButton_->sizeThatFits({ CGFLOAT_MAX_VALUE, height });
            if (size.width <= room || candidate.empty())
                break;
        }
        backButton_->setFrame(CGRectMake(backButtonMargin, 0, size.width, height));
        left = backButtonMargin + size.width + itemSpacing;
    }
    for (const auto& [item, view] : leftViews_) {
        if (!view) {
            left += item->width();
            continue;
        }
        const CGSize size = sizeOf(item, view);
        view->setFrame(CGRectMake(left, (height - size.height) / 2, size.width, size.height));
        left += size.width + itemSpacing;
    }
    CGFloat right = width - edgeMargin;
    for (const auto& [item, view] : rightViews_) {
        if (!view) {
            right -= item->width();
            continue;
        }
        const CGSize size = sizeOf(item, view);
        right -= size.width;
        view->setFrame(CGRectMake(right, (height - size.height) / 2, size.width, size.height));
        right -= itemSpacing;
    }

    // The title is centred on the bar when it fits between the buttons, else in the room left.
    const std::shared_ptr<UIView> title = titleView_ ? titleView_ : std::static_pointer_cast<UIView>(titleLabel_);
    if (!title)
        return;
    CGSize size = titleView_ ? titleView_->frame().size : titleLabel_->sizeThatFits({ CGFLOAT_MAX_VALUE, height });
    if (!titleView_)
        size.height = std::min(size.height, height);
    const CGFloat room = std::max<CGFloat>(0, right - left);
    size.width = std::min(size.width, room);
    CGFloat x = (width - size.width) / 2;
    x = std::clamp(x, left, std::max(left, right - size.width));
    title->setFrame(CGRectMake(x, (height - size.height) / 2, size.width, size.height));
}

void UINavigationBar::backButtonTapped()
{
    const auto self = sharedAs<UINavigationBar>();
    const auto top = topItem();
    if (!top)
        return;
    auto delegate = delegate_.lock();
    if (!delegate || delegate->navigationBarShouldPopItem(self, top))
        popNavigationItemAnimated(true);
}

} // namespace platform
