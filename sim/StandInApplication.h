#pragma once

// The simulator's own small application, installed when the real one is not part of the build:
// a screen in a navigation controller with an image, a greeting label, a name field and a button
// that greets the name typed (or asks for one in an alert), a list behind the bar's "列表"
// button (StandInList.h) and the gallery of the application's shared widgets behind "部件"
// (StandInGallery.h). It gives the page and the control API text, typing, taps, an alert, a
// navigation transition, a list to scroll and pull, and the widgets to look at.

#include "platform/phone/PhoneApplication.h"

namespace sim {

inline constexpr char StandInBundleIdentifier[] = "fieldlark.simulator.standin";
inline constexpr char StandInTitle[] = "模拟器";

platform::PhoneApplication standInApplication();

} // namespace sim
