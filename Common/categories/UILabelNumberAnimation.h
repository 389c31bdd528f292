#pragma once

// A label that counts up (or down) to a number (the category UILabel(NumberAnimation)). Each step
// shows a number ("%ld" of its whole part, or "%0.2f"), waits the step time on the main queue and
// closes 1/speed of the remaining distance; once less than `speed` remains it shows the target
// and stops. With a speed of 1 or less the start number stays. The steps keep the label alive
// until counting ends.
//
// A label counts one figure at a time: starting a count on it, or `cancelNumberAnimation`, ends
// the count already running on it, so a reused label never goes on stepping towards an older
// figure over the text it shows now.
//
//   UILabelNumberAnimation::setAnimationSpeed(*label, 10);
//   UILabelNumberAnimation::changeFromNumber(label, 0, total, 0.02, false);
//
// Two values hang on each label: the speed (0 or never set reads 100.0) and the block that adapts
// the label to the number shown, called before every step's text. They are dropped with the
// label, or with the application's process. Main thread only.

#include <functional>
#include <memory>

namespace platform {
class UILabel;
} // namespace platform

namespace UILabelNumberAnimation {

using NumberSizeBlock = std::function<void(double number)>;

void changeFromNumber(const std::shared_ptr<platform::UILabel>& label, double fromNumber, double toNumber,
    double animationTime, bool isInt);
// Ends the count running on the label, if any: its next step shows nothing and schedules nothing.
void cancelNumberAnimation(const platform::UILabel& label);
// Whether a count is running on the label (its next step is still to come).
bool isCountingNumber(const platform::UILabel& label);
// Calls the label's number-size block with the number, when it has one.
void autochangeFontsize(const platform::UILabel& label, double number);

double animationSpeed(const platform::UILabel& label);
void setAnimationSpeed(const platform::UILabel& label, double speed);
NumberSizeBlock numberSizeBlock(const platform::UILabel& label);
void setNumberSizeBlock(const platform::UILabel& label, NumberSizeBlock block);

} // namespace UILabelNumberAnimation
