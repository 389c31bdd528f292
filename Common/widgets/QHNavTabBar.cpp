/*
 * Draws and lays out the tab title bar: drawRect paints the titles, separators and bottom line,
 * while the selection indicator is a separate layer and the badges are subviews.
 * updateSegmentsRects derives segmentWidth_ and height_ from the frame, or sizes the bar from its
 * titles when the frame is empty; changes to frame, bounds, titles, superview and layout all run
 * it again. setSelectedIndex moves the indicator and, once the bar has a superview, sends the
 * value-changed event, after the move when animated. Touches only report a different tab through
 * indexWillChange.
 */
#include "Common/widgets/QHNavTabBar.h"

#include <algorithm>
#include <limits>

#include "Common/CFunction.h"
#include "Common/widgets/BadgeView.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/CGContext.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UITouch.h"

namespace {

platform::UIColor navTabLineColor() { return platform::UIColor::rgb255(222, 227, 228); }

// The selected title's red, the same as the default indicator colour.
platform::UIColor navTabSelectedTitleColor() { return platform::UIColor::rgb255(232, 76, 61); }

// Lines are half a point; separators are 15 high; the indicator is 10 wider than its title and
// ends 2 above the bar's height.
constexpr platform::CGFloat navTabLineWidth = 0.5;
constexpr platform::CGFloat navTabSeparatorHeight = 15;
constexpr platform::CGFloat navTabIndicatorExtraWidth = 10;
constexpr platform::CGFloat navTabIndicatorBottomGap = 2;

} // namespace

std::shared_ptr<QHNavTabBar> QHNavTabBar::create(std::vector<std::string> sectionTitles)
{
    std::shared_ptr<QHNavTabBar> bar(new QHNavTabBar());
    // Calls the base initialiser directly, skipping this class's override, so a bar built from
    // titles gets no bottom-line subview and keeps an empty frame for updateSegmentsRects to size.
    bar->UIControl::initWithFrame(platform::CGRectZero);
    bar->sectionTitles_ = std::move(sectionTitles);
    bar->setDefaults();
    return bar;
}

std::shared_ptr<QHNavTabBar> QHNavTabBar::createWithFrame(const platform::CGRect& frame)
{
    std::shared_ptr<QHNavTabBar> bar(new QHNavTabBar());
    // The override runs setDefaults and adds the line; the titles stay empty until
    // setSectionTitles.
    bar->initWithFrame(frame);
    return bar;
}

void QHNavTabBar::initWithFrame(const platform::CGRect& frame)
{
    UIControl::initWithFrame(frame);
    setDefaults();
    // Placed from the frame given here.
    auto line = platform::UIView::create({ 0, frame.size.height - navTabLineWidth, frame.size.width, navTabLineWidth });
    line->setBackgroundColor(navTabLineColor());
    addSubview(line);
}

void QHNavTabBar::setDefaults()
{
    selectedSegmentLayer_ = platform::CALayer::layer();
    height_ = defaultHeight;
    indicatorH_ = 2;
    font_ = platform::UIFont::systemFontOfSize(15);
    textColor_ = platform::UIColor::rgb255(129, 129, 129);
    barBackgroundColor_ = platform::UIColor::whiteColor();
    selectionIndicatorColor_ = platform::UIColor::rgb255(232, 76, 61);
    segmentEdgeInset_ = { 0, 5, 0, 5 };
    // The one-argument form animates; with no superview yet, no value-changed event is sent.
    setSelectedIndex(0);
}

void QHNavTabBar::setSectionTitles(std::vector<std::string> titles)
{
    sectionTitles_ = std::move(titles);
    updateSegmentsRects();
    setNeedsDisplay();
}

void QHNavTabBar::setFrame(const platform::CGRect& frame)
{
    UIControl::setFrame(frame);
    // Without titles there is nothing to divide, so only a redraw.
    if (!sectionTitles_.empty())
        updateSegmentsRects();
    setNeedsDisplay();
}

void QHNavTabBar::setBounds(const platform::CGRect& bounds)
{
    UIControl::setBounds(bounds);
    if (!sectionTitles_.empty())
        updateSegmentsRects();
    setNeedsDisplay();
}

platform::CGSize QHNavTabBar::titleSize(std::size_t index) const
{
    // An out-of-range index gives a zero size.
    if (index >= sectionTitles_.size())
        return {};
    return platform::NSStringDrawing::sizeWithAttributes(sectionTitles_[index], { font_, std::nullopt, std::nullopt });
}

void QHNavTabBar::updateSegmentsRects()
{
    const auto count = static_cast<platform::CGFloat>(sectionTitles_.size());
    // A real frame divides its width equally: 320 wide with 4 titles gives 80 each, and the
    // frame's height becomes height_.
    if (!platform::CGRectIsEmpty(frame())) {
        segmentWidth_ = count > 0 ? frame().size.width / count : 0;
        height_ = frame().size.height;
        return;
    }
    // An empty frame sizes the bar instead: the widest title plus 5 on each side, so 60 gives 70,
    // and 4 tabs give bounds 280 wide by height_.
    segmentWidth_ = 0;
    for (std::size_t i = 0; i < sectionTitles_.size(); ++i)
        segmentWidth_ = std::max(segmentWidth_, titleSize(i).width + segmentEdgeInset_.left + segmentEdgeInset_.right);
    if (count > 0)
        UIControl::setBounds({ 0, 0, segmentWidth_ * count, height_ });
}

void QHNavTabBar::setSelectedIndex(long index, bool animated)
{
    selectedIndex_ = index;
    // Before setDefaults makes the layer, only the index is stored.
    if (!selectedSegmentLayer_)
        return;
    if (animated) {
        // Clearing the disabled keys lets the frame change animate inside the 0.15 s transaction.
        selectedSegmentLayer_->setDisabledActionKeys({});
        platform::CATransaction::begin();
        platform::CATransaction::setAnimationDuration(indicatorSeconds);
        // Weakly bound: a bar freed before the animation ends sends nothing; otherwise the event
        // and the redraw come after the indicator arrives.
        platform::CATransaction::setCompletionBlock(platform::bindWeak(sharedAs<QHNavTabBar>(), [](QHNavTabBar& self) {
            self.sendValueChangedWhenInSuperview();
            self.setNeedsDisplay();
        }));
        selectedSegmentLayer_->setFrame(frameForSelectionIndicator());
        platform::CATransaction::commit();
        return;
    }
    // Disabling implicit position and bounds animation makes the indicator jump; the event goes
    // out at once.
    selectedSegmentLayer_->setDisabledActionKeys({ "position", "bounds" });
    selectedSegmentLayer_->setFrame(frameForSelectionIndicator());
    sendValueChangedWhenInSuperview();
    setNeedsDisplay();
}

void QHNavTabBar::sendValueChangedWhenInSuperview()
{
    if (superview())
        sendActionsForControlEvents(platform::UIControlEventValueChanged);
}

platform::CGRect QHNavTabBar::frameForSelectionIndicator() const
{
    // An index outside the titles, -1 included, gives a zero rect, so no indicator shows.
    if (selectedIndex_ < 0 || static_cast<std::size_t>(selectedIndex_) >= sectionTitles_.size())
        return platform::CGRectZero;
    const platform::CGFloat width
        = titleSize(static_cast<std::size_t>(selectedIndex_)).width + navTabIndicatorExtraWidth;
    // Centred in its segment and resting 2 above the bottom: segment 80, index 1 and a title 30
    // wide give x 100, width 40, y 44-2-2=40, height 2.
    return { static_cast<platform::CGFloat>(selectedIndex_) * segmentWidth_ + segmentWidth_ / 2 - width / 2,
        height_ - indicatorH_ - navTabIndicatorBottomGap, width, indicatorH_ };
}

void QHNavTabBar::setBadgeViewNumArray(const std::vector<std::string>& numbers)
{
    // Every subview tagged 100 or more is removed, earlier badges among them; the list is copied
    // since removal changes subviews.
    const auto current = subviews();
    for (const auto& view : current)
        if (view->tag() >= badgeTagBase)
            view->removeFromSuperview();
    const std::size_t shown = std::min(numbers.size(), sectionTitles_.size());
    for (std::size_t i = 0; i < shown; ++i) {
        const platform::CGFloat titleHeight = titleSize(i).height;
        // The same vertical placement as drawRect's titles: height 44, indicator 2 and a title 18
        // high give top 14, so the badge top is 6.
        const platform::CGFloat titleTop = (height_ - indicatorH_) / 2 + indicatorH_ - titleHeight / 2;
        const platform::CGFloat titleWidth = CFunction::getTextSize(sectionTitles_[i], font_,
            { std::numeric_limits<platform::CGFloat>::max(), font_.lineHeight() })
                                                 .width;
        // The left edge is 2 points past the right end of the centred title.
        auto badge = BadgeView::create(
            { static_cast<platform::CGFloat>(i) * segmentWidth_ + (segmentWidth_ - titleWidth) / 2 + titleWidth + 2,
                titleTop - 8, BadgeView::diameter, BadgeView::diameter });
        badge->setTag(badgeTagBase + static_cast<long>(i));
        addSubview(badge);
        // The number is set after the badge is in the bar.
        badge->setBadgeNumber(numbers[i]);
    }
}

void QHNavTabBar::indexWillChange(long index)
{
    if (indexChangeBlock_) {
        // The block may replace itself or drop the bar's owner; it runs from a copy.
        auto block = indexChangeBlock_;
        block(index);
    }
}

void QHNavTabBar::touchesBegan(const platform::UITouchSet& touches, const std::shared_ptr<platform::UIEvent>&)
{
    // With no titles or no segment width yet, there is no segment to hit.
    if (touches.empty() || sectionTitles_.empty() || !(segmentWidth_ > 0))
        return;
    // Only the first touch counts.
    const auto point = touches.front()->locationInView(sharedAs<platform::UIView>());
    if (!platform::CGRectContainsPoint(bounds(), point))
        return;
    // Truncates to a segment: x 170 with segments 80 wide gives 2.
    const auto index = static_cast<long>(point.x / segmentWidth_);
    // A tap on the tab already selected reports nothing.
    if (index < 0 || static_cast<std::size_t>(index) >= sectionTitles_.size() || index == selectedIndex_)
        return;
    // Only reports; the selection changes only when the owner calls setSelectedIndex.
    indexWillChange(index);
}

void QHNavTabBar::willMoveToSuperview(const std::shared_ptr<platform::UIView>& newSuperview)
{
    UIControl::willMoveToSuperview(newSuperview);
    // Being removed passes null and changes nothing.
    if (newSuperview)
        updateSegmentsRects();
}

void QHNavTabBar::layoutSubviews()
{
    UIControl::layoutSubviews();
    // A frame set through the base class (autoresizing, a UIView pointer) still re-divides the tabs.
    if (!sectionTitles_.empty() && !platform::CGRectIsEmpty(frame()))
        updateSegmentsRects();
}

void QHNavTabBar::drawRect(const platform::CGRect&)
{
    auto* context = platform::UIGraphicsGetCurrentContext();
    platform::CGContextSetFillColorWithColor(context, barBackgroundColor_);
    platform::CGContextFillRect(context, bounds());
    platform::CGContextSetFillColorWithColor(context, navTabLineColor());
    // The bottom line is painted at height_, apart from the line subview that createWithFrame
    // adds.
    platform::CGContextFillRect(context, { 0, height_ - navTabLineWidth, frame().size.width, navTabLineWidth });
    for (std::size_t i = 0; i < sectionTitles_.size(); ++i) {
        const platform::CGFloat x = static_cast<platform::CGFloat>(i) * segmentWidth_;
        const platform::CGFloat h = titleSize(i).height;
        // Each title spans its segment, with its centre half the indicator height below the bar's
        // middle: for 44 and 2 the centre is at 23.
        const platform::CGRect rect { x, (height_ - indicatorH_) / 2 + indicatorH_ - h / 2, segmentWidth_, h };
        const bool selected = static_cast<long>(i) == selectedIndex_;
        platform::NSParagraphStyle style;
        style.alignment = platform::NSTextAlignmentCenter;
        style.lineBreakMode = platform::NSLineBreakByClipping;
        platform::NSStringDrawing::drawInRect(sectionTitles_[i], rect,
            { font_, selected ? navTabSelectedTitleColor() : textColor_, style });
        // A separator stands at the left edge of every tab but the first, 15 high and centred.
        if (i > 0) {
            platform::CGContextSetFillColorWithColor(context, navTabLineColor());
            platform::CGContextFillRect(context,
                { x, (height_ - navTabSeparatorHeight) / 2, navTabLineWidth, navTabSeparatorHeight });
        }
    }
    // The indicator is placed and coloured again on every draw, so colour or width changes show at
    // the next redraw.
    selectedSegmentLayer_->setFrame(frameForSelectionIndicator());
    selectedSegmentLayer_->setBackgroundColor(selectionIndicatorColor_);
    layer().addSublayer(selectedSegmentLayer_);
}
