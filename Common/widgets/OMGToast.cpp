/*
 * Builds a rounded dark button that holds a wrapped label, places it on the key window, fades it
 * in and schedules the fade out; hideAnimation and then dismissToast take it off. hiding_ and
 * dismissed_ let the tap, the orientation change and the timer all call hideAnimation while only
 * the first call fades and removes. The toast must be built through initWithText, because build
 * calls shared_from_this, which needs an owning shared_ptr to exist.
 */
#include "Common/widgets/OMGToast.h"

#include <limits>

#include "platform/dispatch/PerformRequests.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr platform::CGFloat toastPadding = 12;

} // namespace

std::shared_ptr<OMGToast> OMGToast::initWithText(const std::string& text)
{
    std::shared_ptr<OMGToast> toast(new OMGToast());
    toast->text_ = text;
    toast->build();
    return toast;
}

// Stops observing here as well, for a toast that never reached dismissToast.
OMGToast::~OMGToast() { platform::NSNotificationCenter::defaultCenter()->removeObserver(this); }

void OMGToast::build()
{
    const auto font = platform::UIFont::boldSystemFontOfSize(14);
    const auto textSize = platform::NSStringDrawing::boundingRectWithSize(text_,
        { maxTextWidth, std::numeric_limits<platform::CGFloat>::max() },
        platform::NSStringDrawingUsesLineFragmentOrigin | platform::NSStringDrawingUsesFontLeading,
        { font, std::nullopt, std::nullopt })
                              .size;
    // Example: text measured at 100 by 17 gives a 112 by 29 label, and the button takes the same
    // frame.
    auto label = platform::UILabel::create({ 0, 0, textSize.width + toastPadding, textSize.height + toastPadding });
    label->setBackgroundColor(platform::UIColor::clearColor());
    label->setTextColor(platform::UIColor::whiteColor());
    label->setTextAlignment(platform::NSTextAlignmentCenter);
    label->setNumberOfLines(0);
    label->setFont(font);
    label->setText(text_);

    contentView_ = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    contentView_->setFrame(label->frame());
    contentView_->layer().setCornerRadius(5);
    contentView_->layer().setBorderWidth(1);
    contentView_->layer().setBorderColor(platform::UIColor::grayColor().colorWithAlphaComponent(0.5));
    contentView_->setBackgroundColor(platform::UIColor::colorWithRed(0.2, 0.2, 0.2, 0.75));
    contentView_->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth);
    contentView_->addSubview(label);
    // The button belongs to the toast; the toast is kept alive while it shows (see show).
    const std::weak_ptr<OMGToast> weak = shared_from_this();
    contentView_->addTarget(shared_from_this(), &OMGToast::toastTaped, platform::UIControlEventTouchDown);
    contentView_->setAlpha(0);
    duration_ = defaultDuration;
    // The centre holds the toast strongly while the handler runs, so `this` is alive there.
    platform::NSNotificationCenter::defaultCenter()->addObserver(
        weak, [this](const platform::NSNotification&) { deviceOrientationDidChanged(); },
        platform::UIDeviceOrientationDidChangeNotification);
}

std::shared_ptr<OMGToast> OMGToast::showWithText(const std::string& text, double duration)
{
    auto toast = initWithText(text);
    toast->setDuration(duration);
    toast->show();
    return toast;
}

std::shared_ptr<OMGToast> OMGToast::showWithTextTopOffset(const std::string& text, double topOffset, double duration)
{
    auto toast = initWithText(text);
    toast->setDuration(duration);
    toast->showFromTopOffset(topOffset);
    return toast;
}

std::shared_ptr<OMGToast> OMGToast::showWithTextBottomOffset(const std::string& text, double bottomOffset,
    double duration)
{
    auto toast = initWithText(text);
    toast->setDuration(duration);
    toast->showFromBottomOffset(bottomOffset);
    return toast;
}

template <class Place>
void OMGToast::showPlaced(Place&& place)
{
    const auto window = platform::UIWindow::keyWindow();
    // Without a key window the toast is neither placed nor timed, and no fade runs.
    if (!window)
        return;
    const auto bounds = window->bounds();
    const auto size = contentView_->frame().size;
    // x centres the toast across the window, and y comes from place. For a window 800 high and a
    // toast 40 high, show gives 380, showFromTopOffset gives topOffset itself, and a bottom offset
    // of 80 gives 800 - 80 - 40 = 680.
    contentView_->setFrame(
        { (bounds.size.width - size.width) / 2, place(bounds.size.height, size.height), size.width, size.height });
    window->addSubview(contentView_);
    showAnimation();
    // The pending call keeps the toast alive until it fades; the fade's completion until it has gone.
    platform::performSelectorAfterDelay(
        shared_from_this(), "hideAnimation", [this] { hideAnimation(); }, duration_);
}

void OMGToast::show()
{
    showPlaced([](platform::CGFloat windowHeight, platform::CGFloat height) { return (windowHeight - height) / 2; });
}

void OMGToast::showFromTopOffset(double topOffset)
{
    showPlaced([topOffset](platform::CGFloat, platform::CGFloat) { return static_cast<platform::CGFloat>(topOffset); });
}

void OMGToast::showFromBottomOffset(double bottomOffset)
{
    showPlaced([bottomOffset](platform::CGFloat windowHeight, platform::CGFloat height) {
        return windowHeight - static_cast<platform::CGFloat>(bottomOffset) - height;
    });
}

void OMGToast::showAnimation()
{
    const auto view = contentView_;
    platform::UIView::animateWithDuration(fadeSeconds, 0, platform::UIViewAnimationOptionCurveEaseIn,
        [view] { view->setAlpha(1); }, {});
}

void OMGToast::hideAnimation()
{
    // The timed fade still comes after a tap has hidden the toast, and finds it gone.
    if (hiding_ || dismissed_)
        return;
    // Set before the fade starts, so a second call during the 0.3 s fade returns at once.
    hiding_ = true;
    const auto view = contentView_;
    // The completion holds the toast until dismissToast has run, whether or not the fade finished.
    platform::UIView::animateWithDuration(
        fadeSeconds, 0, platform::UIViewAnimationOptionCurveEaseOut, [view] { view->setAlpha(0); },
        [self = shared_from_this()](bool) { self->dismissToast(); });
}

void OMGToast::dismissToast()
{
    // A second dismiss does nothing.
    if (dismissed_)
        return;
    dismissed_ = true;
    // Removal ends the window's hold on the button; after that the observation and the pending
    // timed call, which holds the toast, are dropped.
    contentView_->removeFromSuperview();
    platform::NSNotificationCenter::defaultCenter()->removeObserver(this);
    platform::cancelPreviousPerformRequestsWithTarget(this);
}
