#include "Common/UILabelNumberAnimation.h"

#include <cmath>
#include <map>
#include <optional>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr double kDefaultSpeed = 100.0;

struct LabelValues {
    double speed = 0;
    UILabelNumberAnimation::NumberSizeBlock numberSizeBlock;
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
    return found->second;
}

template <class Change>
void attachValues(const platform::UILabel& label, Change&& change)
{
    const auto attached = attachedValues();
    std::erase_if(attached->values, [](const auto& entry) { return entry.first.expired(); });
    change(attached->values[label.weak_from_this()]);
}

} // namespace

namespace UILabelNumberAnimation {

void changeFromNumber(const std::shared_ptr<platform::UILabel>& label, double fromNumber, double toNumber,
    double animationTime, bool isInt)
{
    if (!label)
        return;
    // The step's blocks hold the label until counting ends, as the design's blocks do.
    platform::UIView::animateWithDuration(
        animationTime, 0, 0,
        [label, fromNumber, isInt] {
            autochangeFontsize(*label, fromNumber);
            label->setText(isInt ? platform::NSString::stringWithFormat("%ld", static_cast<long>(fromNumber))
                                 : platform::NSString::stringWithFormat("%0.2f", fromNumber));
        },
        [label, fromNumber, toNumber, animationTime, isInt](bool) {
            platform::DispatchQueue::mainQueue()->after(animationTime, [=] {
                const double speed = animationSpeed(*label);
                const double distance = toNumber - fromNumber;
                if (std::fabs(distance / speed) < 1) {
                    if (fromNumber != toNumber)
                        changeFromNumber(label, toNumber, toNumber, animationTime, isInt);
                } else if (std::fabs(distance / speed) < std::fabs(distance)) {
                    changeFromNumber(label, fromNumber + distance / speed, toNumber, animationTime, isInt);
                }
            });
        });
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
