#include "Common/CFunction.h"

#include <cstdio>

#include "Common/AppDelegateInterface.h"
#include "login/KPLoginClientService.h"
#include "login/KPLoginTGTInfo.h"
#include "platform/dispatch/PerformRequests.h"
#include "platform/foundation/NSCalendar.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSStringSearch.h"
#include "platform/foundation/NSUUID.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/NSStringDrawing.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIFont.h"

namespace {

constexpr char kDateTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
// The commission history starts with April 2015.
constexpr long kHistoryStartYear = 2015;
constexpr long kHistoryStartMonth = 4;
constexpr double kShowMessageSeconds = 2.0;

std::shared_ptr<KPLoginClientService> loginService()
{
    const auto application = AppDelegateInterface::shared();
    return application ? application->loginService() : nullptr;
}

platform::NSDateFormatter dateTimeFormatter()
{
    platform::NSDateFormatter formatter;
    formatter.setDateFormat(kDateTimeFormat);
    return formatter;
}

// The promoter's code as the home page stored it: a text, or a number the reply carried.
std::optional<std::string> storedPromoterCode()
{
    const auto code = platform::NSUserDefaults::standardUserDefaults()->objectForKey("tgid");
    if (!code)
        return std::nullopt;
    if (code->is_string()) {
        const auto& text = code->get_ref<const std::string&>();
        return text.empty() ? std::nullopt : std::optional<std::string>(text);
    }
    if (code->is_number())
        return platform::NSString::stringWithFormat("%@", *code);
    return std::nullopt;
}

} // namespace

std::optional<std::string> CFunction::getUserPinNoEncode()
{
    const auto service = loginService();
    if (!service)
        return std::nullopt;
    const auto ticket = service->a2Info();
    return ticket ? ticket->pin() : std::nullopt;
}

std::optional<std::string> CFunction::getUserPin()
{
    const auto pin = getUserPinNoEncode();
    if (!pin)
        return std::nullopt;
    return platform::NSString::stringByAddingPercentEscapesUsingEncoding(*pin);
}

std::optional<std::string> CFunction::getUserAccount()
{
    const auto service = loginService();
    return service ? service->account() : std::nullopt;
}

bool CFunction::getUserIsLogin()
{
    const auto pin = getUserPin();
    return pin && !pin->empty();
}

void CFunction::displayMessage(const std::string& message)
{
    platform::UIAlertView::create("提示", message, {}, "确定", {})->show();
}

void CFunction::showMessage(const std::string& message)
{
    auto alert = platform::UIAlertView::create("提示", message, {}, std::nullopt, {});
    alert->show();
    // The pending call keeps the alert alive until it dismisses it, as the run loop's delayed
    // perform does on the phone.
    platform::performSelectorAfterDelay(
        alert, "dismissAlert:", [alert] { dismissAlert(alert); }, kShowMessageSeconds);
}

void CFunction::dismissAlert(const std::shared_ptr<platform::UIAlertView>& alert)
{
    if (!alert)
        return;
    alert->dismissWithClickedButtonIndex(alert->cancelButtonIndex(), true);
}

std::string CFunction::cutAddress(const std::optional<std::string>& address)
{
    if (!address || address->empty())
        return "";
    for (const std::string_view mark : { "县", "区", "市" }) {
        const auto found = address->find(mark);
        if (found != std::string::npos)
            return address->substr(found + mark.size());
    }
    return *address;
}

std::string CFunction::stringFromDate(const platform::NSDate& date) { return dateTimeFormatter().stringFromDate(date); }

std::optional<platform::NSDate> CFunction::dateFromString(std::string_view text)
{
    return dateTimeFormatter().dateFromString(text);
}

platform::CGSize CFunction::getTextSize(const std::optional<std::string>& text, const platform::UIFont& contentFont,
    platform::CGSize contentSize)
{
    if (!text)
        return {};
    platform::NSTextAttributes attributes;
    attributes.font = contentFont;
    return platform::NSStringDrawing::boundingRectWithSize(*text, contentSize,
        platform::NSStringDrawingUsesLineFragmentOrigin | platform::NSStringDrawingUsesFontLeading, attributes)
        .size;
}

std::optional<std::string> CFunction::trimLeftAndRight(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    return platform::NSString::stringByTrimmingCharactersInSet(*text,
        platform::NSCharacterSet::whitespaceAndNewlineCharacterSet());
}

bool CFunction::isEmptyForStr(const std::optional<nlohmann::json>& value)
{
    if (!value || value->is_null())
        return true;
    if (!value->is_string())
        return false;
    return trimLeftAndRight(value->get<std::string>())->empty();
}

std::string CFunction::showDiscontWith(float price, float mPrice)
{
    if (mPrice <= price || mPrice == 0 || mPrice < 0 || price < 0)
        return "优惠";
    if (price == 0)
        return "0折";
    // Single precision throughout, as the tenths are read off the printed digits: 7.99 of 10
    // prints 7.990000, whose second decimal rounds the tenth up to 8.0.
    float ratio = price / mPrice * 10;
    char digits[64];
    std::snprintf(digits, sizeof digits, "%0.6f", static_cast<double>(ratio));
    const std::string_view first(digits);
    const auto point = first.find('.');
    if (point != std::string_view::npos && point + 2 < first.size() && first[point + 2] != '0')
        ratio = static_cast<float>(static_cast<double>(ratio) + 0.1);
    if (ratio >= 10)
        return "优惠";
    std::snprintf(digits, sizeof digits, "%f", static_cast<double>(ratio));
    const std::string_view second(digits);
    const auto last = second.rfind('.');
    const std::string whole(second.substr(0, last));
    const char tenth = last + 1 < second.size() ? second[last + 1] : '0';
    if (tenth == '0')
        return whole + "折";
    return whole + "." + tenth + "折";
}

std::optional<std::string> CFunction::getShareTgIDUrlWithUrl(const std::optional<std::string>& url)
{
    if (!url)
        return std::nullopt;
    const auto code = storedPromoterCode();
    if (!code)
        return url;
    const char* format = url->find('?') == std::string::npos ? "%@?tgId=%@" : "%@&tgId=%@";
    return platform::NSString::stringWithFormat(format, *url, *code);
}

std::optional<std::vector<std::string>> CFunction::getInteralArrayStartDate(const platform::NSDate& date)
{
    const auto components = platform::NSCalendar::currentCalendar().components(date);
    std::vector<std::string> months;
    for (long year = components.year, month = components.month;
         year > kHistoryStartYear || (year == kHistoryStartYear && month >= kHistoryStartMonth);) {
        months.push_back(platform::NSString::stringWithFormat("%d-%02d", year, month));
        if (--month == 0) {
            month = 12;
            --year;
        }
    }
    if (months.empty())
        return std::nullopt;
    return months;
}

std::string CFunction::appUUID() { return platform::NSUUID::UUID().UUIDStringWithoutDashes(); }
