#pragma once

// One finger on the screen. A driver (a test, the simulator) creates a touch at a point of a
// window, sends it through UIWindow::sendEvent in the began phase, then moves it and ends it; the
// window hit-tests the began touch to find its view and the gesture recognizers that watch it.
// The touch holds its window, view and recognizers weakly: it never keeps a view alive.

#include "platform/uikit/CGGeometry.h"

#include <memory>
#include <vector>

namespace platform {

class UIView;
class UIWindow;
class UIGestureRecognizer;

enum UITouchPhase {
    UITouchPhaseBegan,
    UITouchPhaseMoved,
    UITouchPhaseStationary,
    UITouchPhaseEnded,
    UITouchPhaseCancelled,
};

class UITouch {
public:
    // A touch in the began phase at a point in window coordinates.
    static std::shared_ptr<UITouch> create(const std::shared_ptr<UIWindow>& window, CGPoint locationInWindow,
        double timestamp = 0, int tapCount = 1);
    UITouch(const UITouch&) = delete;
    UITouch& operator=(const UITouch&) = delete;

    // In the coordinates of `view`; null means the window's.
    CGPoint locationInView(const std::shared_ptr<UIView>& view) const;
    CGPoint previousLocationInView(const std::shared_ptr<UIView>& view) const;
    std::shared_ptr<UIView> view() const { return view_.lock(); }
    std::shared_ptr<UIWindow> window() const { return window_.lock(); }
    UITouchPhase phase() const { return phase_; }
    int tapCount() const { return tapCount_; }
    double timestamp() const { return timestamp_; }

    // Driver side.
    void moveTo(CGPoint locationInWindow, double timestamp);
    void setPhase(UITouchPhase phase) { phase_ = phase; }
    void setTimestamp(double timestamp) { timestamp_ = timestamp; }
    CGPoint locationInWindow() const { return location_; }

    // Window side: the hit view and the recognizers watching this touch, fixed when it begins.
    void setView(const std::shared_ptr<UIView>& view) { view_ = view; }
    const std::vector<std::weak_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return recognizers_; }
    void setGestureRecognizers(std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers)
    {
        recognizers_ = std::move(recognizers);
    }
    // Set once the view was sent touchesCancelled because a recognizer took the touch over.
    bool wasCancelledForView() const { return cancelledForView_; }
    void setCancelledForView() { cancelledForView_ = true; }

private:
    UITouch() = default;

    std::weak_ptr<UIWindow> window_;
    std::weak_ptr<UIView> view_;
    std::vector<std::weak_ptr<UIGestureRecognizer>> recognizers_;
    CGPoint location_;
    CGPoint previousLocation_;
    UITouchPhase phase_ = UITouchPhaseBegan;
    double timestamp_ = 0;
    int tapCount_ = 1;
    bool cancelledForView_ = false;
};

} // namespace platform
