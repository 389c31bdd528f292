#pragma once

// The category that tells a navigation controller when its transition has ended: every view
// controller's viewDidAppear first runs `sofaViewDidAppear` — which, when the controller is in an
// APBaseNavigationController, clears that controller's transition flag (possibly starting the
// next waiting operation at once) — and then the platform's own viewDidAppear.
//
// `load` installs the hook once per process (the application's own, never the other applications'
// on the phone), before the application loop starts, as the category's load does; it keeps any
// hook installed before it in the chain.

namespace platform {
class UIViewController;
} // namespace platform

namespace APSafeTransition {

// +[UIViewController(APSafeTransition) load]
void load();
// -[UIViewController(APSafeTransition) sofaViewDidAppear:] without the platform's part.
void sofaViewDidAppear(platform::UIViewController& controller, bool animated);

} // namespace APSafeTransition
