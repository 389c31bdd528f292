#include "modules/promoter/CommissionScreens.h"

#include <cstdlib>

#include "Common/QHMAModel.h"
#include "QHMA/QHMA.h"
#include "QHMA/QHMAPVObject.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/UIDevice.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIView.h"

namespace CommissionScreens {

platform::UIColor brandRed() { return platform::UIColor::rgb255(232, 76, 61); }

platform::UIColor grey(int value) { return platform::UIColor::rgb255(value, value, value); }

platform::UIColor pageBackground() { return platform::UIColor::rgb255(236, 240, 241); }

platform::UIColor hairlineColor() { return platform::UIColor::rgb255(222, 227, 228); }

std::shared_ptr<platform::UILabel> label(const platform::CGRect& frame, platform::CGFloat fontSize,
    const platform::UIColor& color, platform::NSTextAlignment alignment)
{
    auto made = platform::UILabel::create(frame);
    made->setBackgroundColor(platform::UIColor::clearColor());
    made->setFont(platform::UIFont::systemFontOfSize(fontSize));
    made->setTextColor(color);
    made->setTextAlignment(alignment);
    return made;
}

std::shared_ptr<platform::UIView> filledView(const platform::CGRect& frame, const platform::UIColor& color)
{
    auto view = platform::UIView::create(frame);
    view->setBackgroundColor(color);
    return view;
}

platform::CGFloat listHeight(platform::CGFloat viewHeight)
{
    const bool eightOrLater = std::strtod(platform::UIDevice::currentDevice().systemVersion().c_str(), nullptr) >= 8;
    return eightOrLater ? viewHeight - 64 : viewHeight;
}

std::optional<std::string> stationCode()
{
    return platform::NSUserDefaults::standardUserDefaults()->stringForKey("stationCode");
}

void sendPageView(const std::string& currentPage, const std::string& previousPage)
{
    const auto record = QHMAModel::shareInstanceQHMA()->qhPvObject();
    record->currentPageUrl = currentPage;
    record->previousPageUrl = previousPage;
    QHMA::sendPagePv(record, nullptr);
}

std::string money(float amount) { return platform::NSString::stringWithFormat("%0.2f", static_cast<double>(amount)); }

} // namespace CommissionScreens
