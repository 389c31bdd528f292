#pragma once

// Explicit layer animations: a description of how one property of a layer moves over time, added
// to a layer under a key (CALayer::addAnimation). Nothing is interpolated here: the layer's own
// property keeps its model value, as the application sets it, and the animation only records the
// values and times so the simulator can draw the motion and a driver can tell that it runs. It ends
// on the main run loop's clock after beginTime + duration × repeatCount (×2 when it autoreverses);
// an animation repeated without end (repeatCount HUGE_VALF) runs until it is removed.
//
//   auto rotate = CABasicAnimation::animationWithKeyPath("transform.rotation.z");
//   rotate->setToValue(6.2831855);
//   rotate->setDuration(0.5);
//   rotate->setRepeatCount(HUGE_VALF);
//   circleLayer->addAnimation(rotate, "rotateAnimation");

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace platform {

// The timing curve's name, recorded for drawing: "linear", "easeIn", "easeOut", "easeInEaseOut",
// "default" (the platform's kCAMediaTimingFunction... names).
class CAMediaTimingFunction {
public:
    static CAMediaTimingFunction functionWithName(std::string name) { return CAMediaTimingFunction(std::move(name)); }
    const std::string& name() const { return name_; }

private:
    explicit CAMediaTimingFunction(std::string name)
        : name_(std::move(name))
    {
    }
    std::string name_;
};

inline const char* const kCAMediaTimingFunctionLinear = "linear";
inline const char* const kCAMediaTimingFunctionEaseIn = "easeIn";
inline const char* const kCAMediaTimingFunctionEaseOut = "easeOut";
inline const char* const kCAMediaTimingFunctionEaseInEaseOut = "easeInEaseOut";
inline const char* const kCAMediaTimingFunctionDefault = "default";

inline const char* const kCAFillModeRemoved = "removed";
inline const char* const kCAFillModeForwards = "forwards";
inline const char* const kCAFillModeBackwards = "backwards";
inline const char* const kCAFillModeBoth = "both";

// A from/to/by value: a number (opacity, rotation, strokeEnd), a point (position), a size, a
// rectangle (bounds) or a colour.
using CAAnimationValue = std::variant<double, CGPoint, CGSize, CGRect, UIColor>;

class CAAnimation {
public:
    static std::shared_ptr<CAAnimation> animation();
    virtual ~CAAnimation() = default;
    CAAnimation(const CAAnimation&) = delete;
    CAAnimation& operator=(const CAAnimation&) = delete;

    // Seconds; 0 takes the platform's default of 0.25.
    double duration() const { return duration_; }
    void setDuration(double duration) { duration_ = duration; }
    // Seconds after the animation is added (the platform's beginTime relative to "now").
    double beginTime() const { return beginTime_; }
    void setBeginTime(double beginTime) { beginTime_ = beginTime; }
    // HUGE_VALF: without end.
    float repeatCount() const { return repeatCount_; }
    void setRepeatCount(float count) { repeatCount_ = count; }
    bool autoreverses() const { return autoreverses_; }
    void setAutoreverses(bool autoreverses) { autoreverses_ = autoreverses; }
    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool removed) { removedOnCompletion_ = removed; }
    const std::string& fillMode() const { return fillMode_; }
    void setFillMode(std::string mode) { fillMode_ = std::move(mode); }
    const std::optional<CAMediaTimingFunction>& timingFunction() const { return timingFunction_; }
    void setTimingFunction(std::optional<CAMediaTimingFunction> function) { timingFunction_ = std::move(function); }
    float speed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed; }

    bool repeatsForever() const { return std::isinf(repeatCount_); }
    // Seconds from being added to the end (beginTime included); meaningless when repeatsForever.
    double activeDuration() const;

protected:
    CAAnimation() = default;

private:
    double duration_ = 0;
    double beginTime_ = 0;
    float repeatCount_ = 0;
    bool autoreverses_ = false;
    bool removedOnCompletion_ = true;
    std::string fillMode_ = kCAFillModeRemoved;
    std::optional<CAMediaTimingFunction> timingFunction_;
    float speed_ = 1;
};

class CAPropertyAnimation : public CAAnimation {
public:
    // "opacity", "position", "bounds", "transform.rotation.z", "strokeEnd", ...
    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string keyPath) { keyPath_ = std::move(keyPath); }
    bool isAdditive() const { return additive_; }
    void setAdditive(bool additive) { additive_ = additive; }
    bool isCumulative() const { return cumulative_; }
    void setCumulative(bool cumulative) { cumulative_ = cumulative; }

protected:
    CAPropertyAnimation() = default;

private:
    std::string keyPath_;
    bool additive_ = false;
    bool cumulative_ = false;
};

class CABasicAnimation : public CAPropertyAnimation {
public:
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(std::string keyPath);

    const std::optional<CAAnimationValue>& fromValue() const { return fromValue_; }
    void setFromValue(std::optional<CAAnimationValue> value) { fromValue_ = std::move(value); }
    const std::optional<CAAnimationValue>& toValue() const { return toValue_; }
    void setToValue(std::optional<CAAnimationValue> value) { toValue_ = std::move(value); }
    const std::optional<CAAnimationValue>& byValue() const { return byValue_; }
    void setByValue(std::optional<CAAnimationValue> value) { byValue_ = std::move(value); }

protected:
    CABasicAnimation() = default;

private:
    std::optional<CAAnimationValue> fromValue_;
    std::optional<CAAnimationValue> toValue_;
    std::optional<CAAnimationValue> byValue_;
};

} // namespace platform
