#pragma once

// The fading notice: a short message in a dark rounded box in the middle of the application's
// window. It fades in over 0.4 s, stays 1.0 s, fades out over 0.5 s, leaves the window and then
// tells the caller. Screens use it for the outcome of an action ("已复制", a service's `msg`).
// Several notices may show at once; each runs its own sequence.
//
//   CustomAlertView::showAlertMessage("已复制", [](bool) { });
//
// The sequence's blocks hold the notice until it has gone. An interrupted fade (another
// animation of its opacity, or its layer's animations removed) stops the sequence where it is:
// deliberately, as the design's notice does, the label stays on the window at the opacity it has
// reached and the completion is never called. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

namespace platform {
class UILabel;
}

class CustomAlertView : public platform::UIView {
public:
    using Completion = std::function<void(bool finished)>;

    static constexpr double fadeInSeconds = 0.4;
    static constexpr double holdSeconds = 1.0;
    static constexpr double fadeOutSeconds = 0.5;
    static constexpr float shownOpacity = 0.8f;

    // Shows the notice on the application delegate's window. Without a window nothing is shown and
    // the completion hears NO on the next turn of the main loop. The completion may be empty.
    static void showAlertMessage(const std::string& message, Completion completion);

    // The notice itself, as showAlertMessage adds it (exposed so its look can be checked).
    static std::shared_ptr<platform::UILabel> makeNoticeLabel(const std::string& message);

    static std::shared_ptr<CustomAlertView> create(const platform::CGRect& frame);

protected:
    CustomAlertView() = default;
};
