#pragma once

// The simulator's own small application, installed when the real one is not part of the build:
// one screen in a navigation controller with a greeting label, a name field and a button that
// greets the name typed (or asks for one in an alert). It gives the page and the control API a
// screen with text, typing, a tap and an alert, and nothing more.

#include "platform/phone/PhoneApplication.h"

namespace sim {

inline constexpr char StandInBundleIdentifier[] = "fieldlark.simulator.standin";
inline constexpr char StandInTitle[] = "模拟器";

platform::PhoneApplication standInApplication();

} // namespace sim
