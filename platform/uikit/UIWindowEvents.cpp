// UIWindow: delivering touch events to gesture recognizers and views.
#include "platform/uikit/UIWindow.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIAnimationRegistry.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UITouch.h"

#include <algorithm>
#include <map>

namespace platform {

namespace {

// The recognizers that watch a touch on `view`: those of the view and of its ancestors, nearest
// first. A control handles its own taps: tap recognizers above a control do not see its touches,
// as on the platform, so a button inside a tappable view still works.
std::vector<std::weak_ptr<UIGestureRecognizer>> recognizersFor(const std::shared_ptr<UIView>& view)
{
    std::vector<std::weak_ptr<UIGestureRecognizer>> out;
    bool insideControl = false;
    for (auto v = view; v; v = v->superview()) {
        for (const auto& recognizer : v->gestureRecognizers()) {
            if (!recognizer->isEnabled())
                continue;
            if (insideControl && dynamic_cast<UITapGestureRecognizer*>(recognizer.get()))
                continue;
            out.push_back(recognizer);
        }
        if (dynamic_cast<UIControl*>(v.get()))
            insideControl = true;
    }
    return out;
}

void deliverToRecognizer(UIGestureRecognizer& recognizer, UITouchPhase phase, const UITouchSet& touches,
    const std::shared_ptr<UIEvent>& event)
{
    if (!recognizer.isEnabled() || recognizer.isFinished())
        return;
    switch (phase) {
    case UITouchPhaseBegan:
        recognizer.touchesBegan(touches, event);
        break;
    case UITouchPhaseMoved:
    case UITouchPhaseStationary:
        recognizer.touchesMoved(touches, event);
        break;
    case UITouchPhaseEnded:
        recognizer.touchesEnded(touches, event);
        break;
    case UITouchPhaseCancelled:
        recognizer.touchesCancelled(touches, event);
        break;
    }
}

void deliverToView(UIView& view, UITouchPhase phase, const UITouchSet& touches, const std::shared_ptr<UIEvent>& event)
{
    switch (phase) {
    case UITouchPhaseBegan:
        view.touchesBegan(touches, event);
        break;
    case UITouchPhaseMoved:
        view.touchesMoved(touches, event);
        break;
    case UITouchPhaseStationary:
        break;
    case UITouchPhaseEnded:
        view.touchesEnded(touches, event);
        break;
    case UITouchPhaseCancelled:
        view.touchesCancelled(touches, event);
        break;
    }
}

} // namespace

bool UIWindow::takesTouches() const
{
    return isUserInteractionEnabled() && !isHidden() && !UIAnimationRegistry::shared().hasRunningTransition();
}

void UIWindow::sendEvent(const std::shared_ptr<UIEvent>& event)
{
    FL_ASSERT_MAIN_THREAD();
    if (!event)
        return;
    const auto self = sharedAs<UIWindow>();
    // On the phone a touch always finds the screen laid out: the run loop turned since the last
    // change. Here a driver may touch right after a change, so pending layout runs first.
    layoutIfNeeded();
    // Views and recognizers may leave the tree while they handle a touch; hold them for the event.
    std::vector<std::shared_ptr<UIView>> views;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
    const bool takes = takesTouches();
    for (const auto& touch : event->allTouches()) {
        if (touch->phase() == UITouchPhaseBegan && !touch->view() && takes) {
            const auto hit = hitTest(touch->locationInView(nullptr), event);
            touch->setView(hit);
            touch->setGestureRecognizers(
                hit ? recognizersFor(hit) : std::vector<std::weak_ptr<UIGestureRecognizer>> {});
        }
        if (auto view = touch->view())
            views.push_back(view);
        for (const auto& weak : touch->gestureRecognizers())
            if (auto recognizer = weak.lock())
                recognizers.push_back(recognizer);
    }

    for (const auto& touch : event->allTouches())
        for (const auto& weak : touch->gestureRecognizers())
            if (auto recognizer = weak.lock())
                deliverToRecognizer(*recognizer, touch->phase(), { touch }, event);

    // Touches to views, grouped by view in the order they first appear.
    std::vector<std::pair<std::shared_ptr<UIView>, std::map<UITouchPhase, UITouchSet>>> byView;
    for (const auto& touch : event->allTouches()) {
        auto view = touch->view();
        if (!view || touch->wasCancelledForView())
            continue;
        UITouchPhase phase = touch->phase();
        for (const auto& weak : touch->gestureRecognizers()) {
            auto recognizer = weak.lock();
            if (recognizer && recognizer->hasRecognized() && recognizer->cancelsTouchesInView()) {
                touch->setCancelledForView();
                phase = UITouchPhaseCancelled;
                break;
            }
        }
        auto it = std::find_if(byView.begin(), byView.end(), [&](const auto& entry) { return entry.first == view; });
        if (it == byView.end()) {
            byView.push_back({ view, {} });
            it = std::prev(byView.end());
        }
        it->second[phase].push_back(touch);
    }
    for (const auto& [view, phases] : byView)
        for (const auto& [phase, touches] : phases)
            deliverToView(*view, phase, touches, event);

    // A recognizer whose gesture is over, and whose touches have all ended, starts afresh.
    for (const auto& recognizer : recognizers) {
        bool touchesLeft = false;
        for (const auto& touch : event->allTouches()) {
            if (touch->phase() == UITouchPhaseEnded || touch->phase() == UITouchPhaseCancelled)
                continue;
            for (const auto& weak : touch->gestureRecognizers())
                if (weak.lock() == recognizer)
                    touchesLeft = true;
        }
        if (!touchesLeft)
            recognizer->reset();
    }
}

} // namespace platform
