#include "modules/promoter/CommissionScreens.h"

#include <cstdlib>

#include "Common/QHMAModel.h"
#include "QHMA/QHMA.h"
#include "QHMA/QHMAPVObject.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/UIDevice.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UITableView.h"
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

std::shared_ptr<platform::UITableView> makeList(const platform::CGRect& frame,
    const std::shared_ptr<platform::UITableViewDataSource>& dataSource,
    const std::shared_ptr<platform::UITableViewDelegate>& delegate)
{
    auto list = platform::UITableView::create(frame, platform::UITableViewStylePlain);
    list->setBackgroundColor(platform::UIColor::clearColor());
    list->setSeparatorStyle(platform::UITableViewCellSeparatorStyleNone);
    list->setDataSource(dataSource);
    list->setDelegate(delegate);
    return list;
}

std::vector<std::shared_ptr<platform::UILabel>> addCaptionedValues(const std::shared_ptr<platform::UIView>& into,
    const std::vector<std::string>& captions, const CaptionedValues& look)
{
    std::vector<std::shared_ptr<platform::UILabel>> values;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const platform::CGFloat y = look.firstY + look.step * static_cast<platform::CGFloat>(i);
        auto caption = label({ look.captionX, y, look.captionWidth, 12 }, 12, look.captionColor);
        caption->setText(captions[i]);
        into->addSubview(caption);
        auto value = label({ look.valueX, y, look.valueWidth, 12 }, 12, look.valueColor, look.valueAlignment);
        value->setText("");
        into->addSubview(value);
        values.push_back(value);
    }
    return values;
}

TotalBand makeTotalBand(platform::CGFloat width, const std::shared_ptr<platform::UIView>& icon)
{
    TotalBand band;
    band.header = platform::UIView::create({ 0, 0, width, 110 });
    band.header->setBackgroundColor(platform::UIColor::clearColor());
    auto box = filledView({ 0, 10, width, 100 }, pageBackground());
    band.caption = label({ 0, 16, width, 12 }, 12, platform::UIColor::blackColor(), platform::NSTextAlignmentCenter);
    box->addSubview(band.caption);
    box->addSubview(icon);
    // 9 below the caption.
    band.total = label({ 0, 37, width, 50 }, 50, brandRed(), platform::NSTextAlignmentCenter);
    box->addSubview(band.total);
    band.header->addSubview(box);
    return band;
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
