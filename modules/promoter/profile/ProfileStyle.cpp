/*
 * Builds the shared look of the profile pages from UIKit calls: screen size, system-version test,
 * greys, labels and hairlines. It also sends the page-view record through the analytics library.
 */
#include "modules/promoter/profile/ProfileStyle.h"

#include "Common/models/QHMAModel.h"
#include "QHMA/QHMA.h"
#include "QHMA/QHMAPVObject.h"
#include "platform/foundation/UIDevice.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"

namespace ProfileStyle {

// Size in points of the main screen's bounds, read fresh on each call.
platform::CGFloat screenWidth() { return platform::UIScreen::mainScreen().bounds().size.width; }

platform::CGFloat screenHeight() { return platform::UIScreen::mainScreen().bounds().size.height; }

bool systemIsAtLeast8() { return platform::UIDevice::currentDevice().systemVersionIsAtLeast(8); }

// One channel value is used for all three channels on the 0–255 scale; for example, 146 gives the
// lighter value grey.
platform::UIColor grey(int level) { return platform::UIColor::rgb255(level, level, level); }

// The label is left single-line; callers that wrap, as MyInfoTableVC does, set the line count
// themselves.
std::shared_ptr<platform::UILabel> label(const platform::CGRect& frame, const std::string& text, double fontSize,
    const platform::UIColor& colour)
{
    auto made = platform::UILabel::create(frame);
    made->setBackgroundColor(platform::UIColor::clearColor());
    made->setFont(platform::UIFont::systemFontOfSize(fontSize));
    made->setTextColor(colour);
    made->setText(text);
    return made;
}

std::shared_ptr<platform::UIView> line(const platform::CGRect& frame, const platform::UIColor& colour)
{
    auto made = platform::UIView::create(frame);
    made->setBackgroundColor(colour);
    return made;
}

void sendPageView(const std::string& currentPage, const std::string& previousPage)
{
    // The record is one shared instance: each call overwrites its two page names before sending,
    // so the last call's names are the ones it holds.
    const auto pv = QHMAModel::shareInstanceQHMA()->qhPvObject();
    pv->currentPageUrl = currentPage;
    pv->previousPageUrl = previousPage;
    QHMA::sendPagePv(pv, nullptr);
}

} // namespace ProfileStyle
