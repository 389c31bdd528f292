#pragma once

// Recognises a tap: the required number of fingers go down and come up again without moving more
// than 10 points, and the last touch's tap count reaches numberOfTapsRequired.
//
//   auto tap = UITapGestureRecognizer::create([weakSelf](const auto&) { ... });
//   view->addGestureRecognizer(tap);

#include "platform/uikit/UIGestureRecognizer.h"

namespace platform {

class UITapGestureRecognizer : public UIGestureRecognizer {
public:
    // initWithTarget:action: — the action may be empty and added later with addTarget.
    static std::shared_ptr<UITapGestureRecognizer> create(Action action = {});
    template <class T>
    static std::shared_ptr<UITapGestureRecognizer> create(const std::shared_ptr<T>& target,
        void (T::*action)(const std::shared_ptr<UIGestureRecognizer>&))
    {
        auto recognizer = create();
        recognizer->addTarget(target, action);
        return recognizer;
    }

    long numberOfTapsRequired() const { return tapsRequired_; }
    void setNumberOfTapsRequired(long taps) { tapsRequired_ = taps; }
    long numberOfTouchesRequired() const { return touchesRequired_; }
    void setNumberOfTouchesRequired(long touches) { touchesRequired_ = touches; }

    void touchesBegan(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void touchesMoved(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void touchesEnded(const UITouchSet& touches, const std::shared_ptr<UIEvent>& event) override;
    void reset() override;

    // How far a finger may move and still tap.
    static constexpr CGFloat allowableMovement = 10;

private:
    UITapGestureRecognizer() = default;

    long tapsRequired_ = 1;
    long touchesRequired_ = 1;
    long touchesEnded_ = 0;
    std::vector<CGPoint> startLocations_;
};

} // namespace platform
