/*
 * Builds a centred notice label, adds it straight to the application window and chains two
 * animations. The first fades the label to shownOpacity; the second waits holdSeconds, fades it to
 * zero, and its completion removes the label and calls the caller's completion with true. No
 * CustomAlertView instance takes part in showing; create only makes a plain view with the given
 * frame.
 */
#include "Common/widgets/CustomAlertView.h"

#include <limits>

#include "Common/AppDelegateInterface.h"
#include "Common/CFunction.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr platform::CGFloat kAlertFontSize = 15;
constexpr platform::CGFloat kMaxTextWidth = 280;
constexpr platform::CGFloat kPadding = 20;
constexpr platform::CGFloat kHeight = 40;
constexpr platform::CGFloat kCornerRadius = 10;

// The label is removed first, so it is off the window before the caller hears true; an empty
// completion is skipped.
void finish(const std::shared_ptr<platform::UILabel>& label, const CustomAlertView::Completion& completion)
{
    label->removeFromSuperview();
    if (completion)
        completion(true);
}

} // namespace

std::shared_ptr<CustomAlertView> CustomAlertView::create(const platform::CGRect& frame)
{
    std::shared_ptr<CustomAlertView> view(new CustomAlertView());
    view->initWithFrame(frame);
    return view;
}

std::shared_ptr<platform::UILabel> CustomAlertView::makeNoticeLabel(const std::string& message)
{
    const auto font = platform::UIFont::boldSystemFontOfSize(kAlertFontSize);
    const auto textSize
        = CFunction::getTextSize(message, font, { kMaxTextWidth, std::numeric_limits<platform::CGFloat>::max() });
    // The width is the measured text width plus 20, but the height is fixed at 40 whatever the
    // text measures; for example, text 100 wide gives a 120 by 40 label.
    auto label = platform::UILabel::create({ 0, 0, textSize.width + kPadding, kHeight });
    label->setFont(font);
    label->setTextAlignment(platform::NSTextAlignmentCenter);
    label->setTextColor(platform::UIColor::whiteColor());
    label->setText(message);
    label->layer().setCornerRadius(kCornerRadius);
    label->setBackgroundColor(platform::UIColor::blackColor());
    label->setAlpha(0);
    label->setClipsToBounds(true);
    return label;
}

void CustomAlertView::showAlertMessage(const std::string& message, Completion completion)
{
    const auto application = AppDelegateInterface::shared();
    const auto window = application ? application->applicationWindow() : nullptr;
    if (!window) {
        // Posting instead of calling at once means the caller hears the outcome only after
        // showAlertMessage has returned, never inside it.
        platform::RunLoop::main().post([completion = std::move(completion)] {
            if (completion)
                completion(false);
        });
        return;
    }

    auto label = makeNoticeLabel(message);
    const auto bounds = window->bounds();
    label->setCenter({ platform::CGRectGetMidX(bounds), platform::CGRectGetMidY(bounds) });
    window->addSubview(label);

    // The blocks hold the label strongly until the sequence ends; the window holds it as well
    // while it shows. An interrupted step ends the sequence there and then: the label stays where
    // it is and the caller hears nothing, as the design's notice behaves.
    platform::UIView::animateWithDuration(
        fadeInSeconds, [label] { label->setAlpha(shownOpacity); },
        [label, completion = std::move(completion)](bool finished) {
            if (!finished)
                return;
            // The hold is the delay of this second animation, so no separate timer is needed.
            platform::UIView::animateWithDuration(
                fadeOutSeconds, holdSeconds, platform::UIViewAnimationOptionCurveEaseIn,
                [label] { label->setAlpha(0); },
                [label, completion](bool finishedFading) {
                    if (finishedFading)
                        finish(label, completion);
                });
        });
}
