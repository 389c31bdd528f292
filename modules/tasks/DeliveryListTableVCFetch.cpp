// Fetching new tasks on "待交接": the request with the stored query time, and what of the reply is
// stored.

#include "modules/tasks/DeliveryListTableVC.h"

#include <cmath>
#include <limits>

#include "Common/CFunction.h"
#include "Common/CurrentServerTimeManager.h"
#include "Common/categories/YRSafeCategory.h"
#include "Common/models/DeliveryModel.h"
#include "Common/net/DeliveryNetAPI.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ScreenRequest.h"
#include "Common/net/VcNetManager.h"
#include "Common/stores/DeliveryDBManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/libs/MTLJSONAdapter.h"

// Sends the stored last request time. takeDeliveryReply stores the reply's queryTime, and the next
// call then asks only for what came after it.
void DeliveryListTableVC::requestDeliveryData()
{
    // The send below dereferences _vcNetManger, so when there is no manager yet the view is asked
    // for, which loads it first.
    if (!_vcNetManger)
        view();
    const std::string lastRequestTime
        = CurrentServerTimeManager::sharedCurrentServerTimeManager()->getDeliveryLastRequestTime();
    ScreenRequest::send(*_vcNetManger, DeliveryNetAPI::getDeliveryTaskListWithLastRequestTime(lastRequestTime),
        sharedAs<DeliveryListTableVC>(), &DeliveryListTableVC::takeDeliveryReply);
}

// Returns the decimal text of a non-negative integer that fits in int64_t, from a JSON number or a
// string of digits, and nullopt for anything else. For example, 1500000000000 gives
// "1500000000000", "007" gives "7", 12.0 gives "12", and -1, 12.5 and "" give nullopt.
std::optional<std::string> DeliveryListTableVC::usableQueryTime(const nlohmann::json& data)
{
    if (!data.is_object() || !data.contains("queryTime"))
        return std::nullopt;
    const auto& value = data["queryTime"];
    // An unsigned value above the int64_t maximum is refused, so every text this returns fits a
    // signed 64-bit value.
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
            ? std::optional<std::string>(std::to_string(value.get<uint64_t>()))
            : std::nullopt;
    if (value.is_number_integer())
        return value.get<int64_t>() >= 0 ? std::optional<std::string>(std::to_string(value.get<int64_t>()))
                                         : std::nullopt;
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // !(number >= 0) also refuses NaN. The 9.2e18 bound lies below the int64_t maximum of
        // about 9.22e18, so the cast below stays in range, and the floor test refuses any
        // fraction.
        if (!(number >= 0) || number >= 9.2e18 || std::floor(number) != number)
            return std::nullopt;
        return std::to_string(static_cast<int64_t>(number));
    }
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        // At most 18 digits keeps std::stoll in range. Signs, spaces and other characters are
        // refused, and stoll drops leading zeros.
        if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::to_string(std::stoll(text));
    }
    // Booleans, null, arrays and objects give no query time.
    return std::nullopt;
}

void DeliveryListTableVC::takeDeliveryReply(const std::optional<nlohmann::json>& reply)
{
    const auto code = HVKReplyEnvelope::code(reply);
    // No reply, a body that is not JSON or one without `code`: nothing to take.
    if (!code) {
        loadDeliveryData();
        return;
    }
    if (*code != 0) {
        CFunction::showMessage(HVKReplyEnvelope::message(reply).value_or(""));
        loadDeliveryData();
        return;
    }
    const nlohmann::json data = HVKReplyEnvelope::dataDictionary(reply).value_or(nlohmann::json::object());
    // A success without a usable query time would store "0" and bring every task again, putting
    // taken-over tasks back to hand over: such a reply is taken as no result.
    const auto queryTime = usableQueryTime(data);
    if (!queryTime) {
        platform::NSLog("delivery task list: a reply without a usable queryTime; nothing stored");
        loadDeliveryData();
        return;
    }
    // The time is stored before the deliveries are looked at, so it advances even when the reply
    // carries no deliveries.
    CurrentServerTimeManager::sharedCurrentServerTimeManager()->setDeliveryLastRequestTime(*queryTime);
    // An explicit null deliveries value returns straight away, without the reload at the end.
    if (data.contains("deliveries") && data["deliveries"].is_null())
        return;
    const auto deliveries = YRSafeCategory::arrayForKeySafe(data, "deliveries");
    if (deliveries) {
        for (const auto& entry : *deliveries) {
            // An entry that cannot be mapped to a DeliveryModel is skipped, and the rest are still
            // stored.
            const auto model = platform::MTLJSONAdapter::modelOfClass<DeliveryModel>(entry);
            if (!model)
                continue;
            // Each new task carries the reply's query time, and its deliveryType and callPhoneNum
            // are set to 0 before it is inserted.
            model->setQueryTime(*queryTime);
            model->setDeliveryType(0);
            model->setCallPhoneNum(0);
            _manager->insertDeliveryModel(model);
        }
    }
    // The list is reloaded from the store, not from the reply, so it shows the newly inserted
    // tasks together with those already stored.
    loadDeliveryData();
}
