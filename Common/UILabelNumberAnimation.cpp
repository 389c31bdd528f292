#include "Common/UILabelNumberAnimation.h"

#include <cmath>
#include <map>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr double kDefaultSpeed = 100.0;

struct LabelValues {
    double speed = 0;
    UILabelNumberAnimation::NumberSizeBlock numberSizeBlock;
};

// The values attached to labels, keyed by the label's own control block so an entry never passes
// to a later label at the same address; entries of labels that have gone are dropped as new ones
// are attached. Main thread only, like the labels.
std::map<std::weak_ptr<const platform::UIResponder>, LabelValues, std::owner_less<>>& attachedValues()
{
    static std::map<std::weak_ptr<const platform::UIResponder>, LabelValues, std::owner_less<>> values;
    return values;
}

LabelValues* valuesOf(const platform::UILabel& label)
{
    auto& values = attachedValues();
    const auto found = values.find(label.weak_from_this());
    return found == values.end() ? nullptr : &found->second;
}

LabelValues& attachValues(const platform::UILabel& label)
{
    auto& values = attachedValues();
    std::erase_if(values, [](const auto& entry) { return entry.first.expired(); });
    return values[label.weak_from_this()];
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
    const auto* values = valuesOf(label);
    return values && values->speed != 0 ? values->speed : kDefaultSpeed;
}

void setAnimationSpeed(const platform::UILabel& label, double speed) { attachValues(label).speed = speed; }

NumberSizeBlock numberSizeBlock(const platform::UILabel& label)
{
    const auto* values = valuesOf(label);
    return values ? values->numberSizeBlock : nullptr;
}

void setNumberSizeBlock(const platform::UILabel& label, NumberSizeBlock block)
{
    attachValues(label).numberSizeBlock = std::move(block);
}

} // namespace UILabelNumberAnimation
