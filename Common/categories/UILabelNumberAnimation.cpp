/*
 * Counts a label's text from one number towards another in steps. Each label's speed, size block
 * and count token are kept in an application-wide map keyed by the label's weak owner.
 * changeFromNumber takes a new token and marks the label counting. numberCountStep shows a number,
 * waits animationTime after the animation, moves by the remaining distance over speed and calls
 * itself. Every step checks its token first, so a newer count or cancelNumberAnimation stops older
 * chains, and only the chain that finishes clears the counting flag.
 */
#include "Common/categories/UILabelNumberAnimation.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr double kDefaultSpeed = 100.0;

struct LabelValues {
    // Zero means unset: animationSpeed then uses kDefaultSpeed, which also keeps the step's
    // division off zero.
    double speed = 0;
    UILabelNumberAnimation::NumberSizeBlock numberSizeBlock;
    // Each count takes the next number; a step whose count is no longer the label's stops.
    std::uint64_t count = 0;
    bool counting = false;
};

// The values attached to the current application's labels, keyed by the label's own control block
// so an entry never passes to a later label at the same address; entries of labels that have gone
// are dropped as new ones are attached. The blocks belong to the application, so the values live
// in its process and go when it ends. Main thread only, like the labels.
struct AttachedLabelValues {
    std::map<std::weak_ptr<const platform::UIResponder>, LabelValues, std::owner_less<>> values;
};

std::shared_ptr<AttachedLabelValues> attachedValues()
{
    return platform::ApplicationContext::current()->shared<AttachedLabelValues>(
        [] { return std::make_shared<AttachedLabelValues>(); });
}

std::optional<LabelValues> valuesOf(const platform::UILabel& label)
{
    const auto attached = attachedValues();
    const auto found = attached->values.find(label.weak_from_this());
    if (found == attached->values.end())
        return std::nullopt;
    // Returns a copy, so callers cannot change the stored values through it.
    return found->second;
}

template <class Change>
void attachValues(const platform::UILabel& label, Change&& change)
{
    const auto attached = attachedValues();
    // Gone labels are swept before operator[] makes a default entry for a label seen for the first
    // time.
    std::erase_if(attached->values, [](const auto& entry) { return entry.first.expired(); });
    change(attached->values[label.weak_from_this()]);
}

} // namespace

namespace {

bool numberCountIsCurrent(const platform::UILabel& label, std::uint64_t count)
{
    const auto values = valuesOf(label);
    // Both must hold, since an ended chain keeps its token but has lost the flag.
    return values && values->count == count && values->counting;
}

void endNumberCount(const platform::UILabel& label, std::uint64_t count)
{
    attachValues(label, [count](LabelValues& values) {
        // Only the chain's own token clears the flag, so an older chain that ends cannot stop a
        // newer one.
        if (values.count == count)
            values.counting = false;
    });
}

void numberCountStep(const std::shared_ptr<platform::UILabel>& label, double fromNumber, double toNumber,
    double animationTime, bool isInt, std::uint64_t count)
{
    // The step's blocks hold the label until counting ends, as the design's blocks do.
    platform::UIView::animateWithDuration(
        animationTime, 0, 0,
        [label, fromNumber, isInt, count] {
            // A superseded step never writes its number over a newer count's text.
            if (!numberCountIsCurrent(*label, count))
                return;
            UILabelNumberAnimation::autochangeFontsize(*label, fromNumber);
            // "%ld" truncates, so 19.9 shows as 19.
            label->setText(isInt ? platform::NSString::stringWithFormat("%ld", static_cast<long>(fromNumber))
                                 : platform::NSString::stringWithFormat("%0.2f", fromNumber));
        },
        [label, fromNumber, toNumber, animationTime, isInt, count](bool) {
            platform::DispatchQueue::mainQueue()->after(animationTime, [=] {
                if (!numberCountIsCurrent(*label, count))
                    return;
                const double speed = UILabelNumberAnimation::animationSpeed(*label);
                const double distance = toNumber - fromNumber;
                // From 0 to 1000 at speed 100 the numbers go 0, 10, 19.9 and on, each step a
                // hundredth of the remaining distance, until under 100 remain. The target is then
                // shown once, and the next step, with no distance left, ends the count.
                if (std::fabs(distance / speed) < 1) {
                    if (fromNumber != toNumber)
                        numberCountStep(label, toNumber, toNumber, animationTime, isInt, count);
                    else
                        endNumberCount(*label, count);
                } else if (std::fabs(distance / speed) < std::fabs(distance)) {
                    numberCountStep(label, fromNumber + distance / speed, toNumber, animationTime, isInt, count);
                } else {
                    endNumberCount(*label, count);
                }
            });
        });
}

} // namespace

namespace UILabelNumberAnimation {

void changeFromNumber(const std::shared_ptr<platform::UILabel>& label, double fromNumber, double toNumber,
    double animationTime, bool isInt)
{
    if (!label)
        return;
    std::uint64_t count = 0;
    attachValues(*label, [&count](LabelValues& values) {
        // The first call on a label yields token 1 and a second call yields 2, after which chain
        // 1's pending steps stop.
        count = ++values.count;
        values.counting = true;
    });
    numberCountStep(label, fromNumber, toNumber, animationTime, isInt, count);
}

void cancelNumberAnimation(const platform::UILabel& label)
{
    // A label that never counted has no entry, and none is made for it.
    if (!valuesOf(label))
        return;
    attachValues(label, [](LabelValues& values) {
        ++values.count;
        values.counting = false;
    });
}

bool isCountingNumber(const platform::UILabel& label)
{
    const auto values = valuesOf(label);
    return values && values->counting;
}

void autochangeFontsize(const platform::UILabel& label, double number)
{
    if (const auto block = numberSizeBlock(label))
        block(number);
}

double animationSpeed(const platform::UILabel& label)
{
    const auto values = valuesOf(label);
    return values && values->speed != 0 ? values->speed : kDefaultSpeed;
}

void setAnimationSpeed(const platform::UILabel& label, double speed)
{
    attachValues(label, [speed](LabelValues& values) { values.speed = speed; });
}

NumberSizeBlock numberSizeBlock(const platform::UILabel& label)
{
    const auto values = valuesOf(label);
    return values ? values->numberSizeBlock : nullptr;
}

void setNumberSizeBlock(const platform::UILabel& label, NumberSizeBlock block)
{
    attachValues(label, [&block](LabelValues& values) { values.numberSizeBlock = std::move(block); });
}

} // namespace UILabelNumberAnimation
