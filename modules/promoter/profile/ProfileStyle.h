#pragma once

// What the profile tab's pages share in their look: the screen's size, the page-view report, the
// plain labels and hairlines they are built from, and whether the system lays pages out under the
// navigation bar (version 8 and later) or below it. Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

namespace platform {
class UILabel;
class UIView;
}

namespace ProfileStyle {

platform::CGFloat screenWidth();
platform::CGFloat screenHeight();
// The running system's major version is 8 or later.
bool systemIsAtLeast8();

// A grey of equal red, green and blue.
platform::UIColor grey(int level);

// A clear, single-line label in the system font of that size.
std::shared_ptr<platform::UILabel> label(const platform::CGRect& frame, const std::string& text, double fontSize,
    const platform::UIColor& colour);
// A view filled with the colour (the pages' 0.5-pt lines).
std::shared_ptr<platform::UIView> line(const platform::CGRect& frame, const platform::UIColor& colour);

// Fills the shared page-view record with the two page names and hands it to the analytics library.
void sendPageView(const std::string& currentPage, const std::string& previousPage);

} // namespace ProfileStyle
