#pragma once

// Waiting for a screen's requests on the simulated phone.

#include <functional>
#include <memory>

#include "Common/net/VcNetManager.h"
#include "harness/HangGuard.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/uikit/UIDriver.h"

namespace fieldlark::test {

// How many replies the screen's own manager has handed on, whatever the screen did with them; 0
// while the screen has no manager yet (its view is not loaded).
template <class Screen>
long finishedRequests(const Screen& screen)
{
    const auto& manager = screen.vcNetManger();
    return manager ? manager->finishedRequestsForTesting() : 0;
}

// Until `done` holds, the screen's manager runs no request and has let its progress view go, and
// then until the view has faded out. The completion and the progress view's hiding reach the main
// queue from two different queues, so a reply may be handled before the view is told to hide:
// both are waited for. False when either never comes.
inline bool awaitScreenReplies(platform::UIDriver& driver, const std::function<bool()>& done,
    const std::shared_ptr<VcNetManager>& manager, const std::shared_ptr<platform::UIView>& view)
{
    const bool answered
        = fieldlark::test::runUntil([&] { return done() && manager->runningRequestCount() == 0 && !manager->hud(); });
    driver.settle();
    return answered && !platform::MBProgressHUD::HUDForView(view);
}

} // namespace fieldlark::test
