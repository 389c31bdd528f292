#pragma once

// The notification the application delegate posts when Natter reports a share as done, and the
// observation the sharing screens make of it.

#include <functional>
#include <memory>

namespace NatterShareSuccess {

inline constexpr char notificationName[] = "ntinsuccess";

// Calls `onSuccess` on `screen` for every such notification while `screen` lives; the
// registration is owned by the screen and ends with it.
template <class Screen>
void observe(const std::shared_ptr<Screen>& screen, void (Screen::*onSuccess)());

} // namespace NatterShareSuccess

#include "platform/foundation/NSNotificationCenter.h"

template <class Screen>
void NatterShareSuccess::observe(const std::shared_ptr<Screen>& screen, void (Screen::*onSuccess)())
{
    std::weak_ptr<Screen> weak = screen;
    platform::NSNotificationCenter::defaultCenter()->addObserver(
        screen,
        [weak, onSuccess](const platform::NSNotification&) {
            if (auto strong = weak.lock())
                ((*strong).*onSuccess)();
        },
        std::string(notificationName));
}
