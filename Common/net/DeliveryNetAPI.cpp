/*
 * Builds a fresh request descriptor for each service call. Form calls go to the delivery host
 * under "/pzt/" with four common parameters, and the call's own parameters are laid over them.
 * Gateway calls go to "/mvc/rpxHttpGWP": the gateway's public parameters plus `service`, `method`,
 * `alias` and `param`, where `param` is JSON text or comma-joined numbers. The bar-code address is
 * a hand-built query string, and the feedback call has its own parameter set. Hosts, pin, version
 * and address are all read anew on each call.
 */
#include "Common/net/DeliveryNetAPI.h"

#include "Common/CFunction.h"
#include "Common/net/IPHelper.h"
#include "Common/net/ServiceConfig.h"
#include "platform/foundation/Description.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/UIDevice.h"
#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIScreen.h"

namespace {

// An absent text becomes the empty text; used for form parameters and query-string values.
std::string text(const DeliveryNetAPI::Text& value) { return value.value_or(std::string()); }

// A text inside a gateway argument list: an absent one is written as the platform formats a nil
// text, "(null)", which is what the gateway reads for a station code the home reply never gave.
std::string argumentText(const DeliveryNetAPI::Text& value) { return value.value_or(platform::NSNilDescription); }

std::string shortVersion()
{
    // A missing or non-text bundle entry gives an empty `clientVersion` rather than failing the
    // call.
    const auto version = platform::NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleShortVersionString");
    return version && version->is_string() ? version->get<std::string>() : std::string();
}

// Each prefix ends in a slash, so endpoint names append directly, e.g. base + "/pzt/" + "index".
std::string formPrefix() { return ServiceConfig::current().baseURL(ServiceConfig::Role::Delivery) + "/pzt/"; }
std::string downloadPrefix() { return ServiceConfig::current().baseURL(ServiceConfig::Role::Delivery) + "/download/"; }
std::string gatewayAddress()
{
    return ServiceConfig::current().baseURL(ServiceConfig::Role::Gateway) + "/mvc/rpxHttpGWP";
}
std::string feedbackAddress()
{
    return ServiceConfig::current().baseURL(ServiceConfig::Role::FieldTools) + "/feedback/submit";
}

// A form call of the delivery service: the four common parameters with the call's own over them.
std::shared_ptr<HVKRequestSetup> formCall(const char* endpoint, const nlohmann::json& own = nlohmann::json::object())
{
    // The common parameters go in first so that the loop below can overwrite them.
    nlohmann::json params = {
        { "qhAccount", text(CFunction::getUserPin()) },
        { "clientVersion", shortVersion() },
        { "client", "iOS" },
        { "remoteIp", IPHelper::deviceIPAdress() },
    };
    // A key the call passes replaces the common one of the same name; with the default empty
    // object, nothing is added.
    for (const auto& [key, value] : own.items())
        params[key] = value;
    auto setup = HVKRequestSetup::create();
    setup->setParams(std::move(params));
    setup->setFullURL(formPrefix() + endpoint);
    return setup;
}

// The method's arguments as JSON text. The serialiser cannot fail on the objects and arrays of
// texts and integers built here; an empty text stands in should it ever refuse one.
std::string jsonText(const nlohmann::json& arguments)
{
    // The serialiser's result is only read after `hasValue` confirms it.
    auto written = platform::NSJSONSerialization::dataWithJSONObject(arguments);
    return written.hasValue() ? written.value() : std::string();
}

// `param` is taken by value and moved into the dictionary, so the caller's temporary text is not
// copied again.
std::shared_ptr<HVKRequestSetup> gatewayCall(const char* service, const char* method, std::string param)
{
    // Starts from a new public-parameter dictionary, then adds the four envelope keys.
    nlohmann::json params = DeliveryNetAPI::getRpxPublicParamers();
    params["service"] = service;
    params["method"] = method;
    params["alias"] = DeliveryNetAPI::gatewayAlias;
    params["param"] = std::move(param);
    auto setup = HVKRequestSetup::create();
    setup->setParams(std::move(params));
    setup->setFullURL(gatewayAddress());
    return setup;
}

} // namespace

// Calls without arguments send only the four common parameters.
std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getHomeInfo() { return formCall("index"); }
std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getPersonInfo() { return formCall("getPersonInfo"); }

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getCooperationNumImageWithCooperationCode(const Text& cooperationCode)
{
    return formCall("drawBarCode", { { "cooperationCode", text(cooperationCode) } });
}

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getContractInfo() { return formCall("getContractInfo"); }
std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getPromotion() { return formCall("getPromotion"); }
std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getCustomerInfo() { return formCall("getCustomerInfo"); }
std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getFee() { return formCall("getFee"); }
std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::validatePztAccountRole() { return formCall("validatePztAccountRole"); }

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getNoticeListWithNoticeType(const Text& noticeType,
    const Text& andLastRequestTime)
{
    return formCall("getNoticeList",
        { { "noticeType", text(noticeType) }, { "lastRequestTime", text(andLastRequestTime) } });
}

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getDeliveryTaskListWithLastRequestTime(const Text& lastRequestTime)
{
    return formCall("getDeliveryTaskList", { { "lastRequestTime", text(lastRequestTime) } });
}

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::deliverySignWithWaybillCode(const Text& waybillCode)
{
    return formCall("deliverySign", { { "waybillCode", text(waybillCode) } });
}

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getRejectReason() { return formCall("getRejectReason"); }

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::deliveryRejectWithWaybillCode(const Text& waybillCode,
    const Text& andRejectReasonType)
{
    return formCall("deliveryReject",
        { { "waybillCode", text(waybillCode) }, { "rejectReasonType", text(andRejectReasonType) } });
}

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::finishFetchOrderWithWaybillCode(const Text& waybillCode)
{
    return formCall("finishFetchOrder", { { "waybillCode", text(waybillCode) } });
}

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::stopFetchOrderWithWaybillCode(const Text& waybillCode)
{
    return formCall("stopFetchOrder", { { "waybillCode", text(waybillCode) } });
}

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getHotsGoods() { return formCall("getNewHotGoods"); }

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getActivitiesWithSlotIds(const Text& slotIds)
{
    return formCall("getActivities", { { "slotIds", text(slotIds) } });
}

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getQHStreetCategory() { return formCall("getCategoryQhStreet"); }

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getQHStreetListWithStartPage(int startPage, int size, const Text& cid1,
    const Text& cid2, const Text& cid3)
{
    // Numbers travel as decimal texts, e.g. startPage 2 and size 20 give "begin" "2" and "size"
    // "20".
    return formCall("getQhStreetList",
        { { "begin", std::to_string(startPage) }, { "size", std::to_string(size) }, { "cid1", text(cid1) },
            { "cid2", text(cid2) }, { "cid3", text(cid3) } });
}

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::syncExchequerStatus() { return formCall("syncExchequerStatus"); }

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getMyClientDetailStartPage(long startPage, long size, long searchType)
{
    // searchType 2 gives "ALL", 1 gives "MONTH", and any other value, including 0 or negatives,
    // gives "WEEK".
    const char* type = searchType == 2 ? "ALL" : searchType == 1 ? "MONTH" : "WEEK";
    // Uses the unencoded pin, unlike the form calls' `qhAccount`; page numbers are nested texts
    // under "page".
    const nlohmann::json argument = {
        { "qhAccount", text(CFunction::getUserPinNoEncode()) },
        { "page", { { "curPage", std::to_string(startPage) }, { "pageSize", std::to_string(size) } } },
        { "type", type },
    };
    return gatewayCall(customerService, "getMyCustomersByPage", jsonText(argument));
}

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getConfirmedFeeDetailBySettlementId(int settlementId, int pageIndex)
{
    // `param` here is plain comma-joined decimals, not JSON, e.g. settlement 15 and page 3 give
    // "15,3".
    return gatewayCall(financeService, "getConfirmedFeeDetailBySettlementIdByPage",
        std::to_string(settlementId) + "," + std::to_string(pageIndex));
}

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getUnconfirmFeeSum(const Text& stationCode, const Text& periodType)
{
    // `param` is a JSON array of two texts, e.g. ["S01","CURRENTMONTH"]; an absent station code is
    // written "(null)".
    return gatewayCall(financeService, "getUnconfirmFeeSum",
        jsonText({ argumentText(stationCode), argumentText(periodType) }));
}

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getConfirmedFeeByStationCode(const Text& stationCode,
    const Text& month)
{
    return gatewayCall(financeService, "getConfirmedFeeByMonth",
        jsonText({ argumentText(stationCode), argumentText(month) }));
}

std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::getUnconfirmFeeDetailByStationCode(const Text& stationCode,
    const Text& periodType, const Text& feeType, int pageIndex)
{
    // The last element stays a JSON integer, e.g. ["S01","M","F",2], while the other three are
    // texts.
    return gatewayCall(financeService, "getUnconfirmFeeDetailByTypeByPage",
        jsonText({ argumentText(stationCode), argumentText(periodType), argumentText(feeType), pageIndex }));
}

// A new dictionary on each call, with the device and version values read at that moment.
nlohmann::json DeliveryNetAPI::getRpxPublicParamers()
{
    return {
        { "appId", gatewayAppId },
        { "client", "iOS" },
        { "osVersion", platform::UIDevice::currentDevice().systemVersion() },
        { "clientVersion", shortVersion() },
        { "appName", "FieldlarkManager" },
        // Deliberately constant, whatever the real network.
        { "networkType", "wifi" },
        { "clientIp", IPHelper::deviceIPAdress() },
        { "area", "8" },
        { "uuid", CFunction::appUUID() },
        { "passportAppId", "123" },
    };
}

std::string DeliveryNetAPI::getCooperationNumImageURLWithCooperationCode(const Text& cooperationCode)
{
    // The download service reads the query once: the pin goes in as the form calls' common
    // parameter is made (escaped once), the other values as they are.
    return downloadPrefix() + "drawBarCode?qhAccount=" + text(CFunction::getUserPin())
        + "&clientVersion=" + shortVersion() + "&client=iOS&cooperationCode=" + text(cooperationCode)
        + "&remoteIp=" + IPHelper::deviceIPAdress();
}

// Uses none of the form or gateway common parameters; the pin here is the unencoded one.
std::shared_ptr<HVKRequestSetup> DeliveryNetAPI::submitFeedBackByConent(const Text& content, const Text& type)
{
    auto setup = HVKRequestSetup::create();
    // `deviceScreen` is the main screen's bounds size as NSStringFromCGSize formats it; the IMSI
    // and image fields are sent empty.
    setup->setParams({
        { "userAccount", text(CFunction::getUserPinNoEncode()) },
        { "deviceModel", "iphone" },
        { "deviceImei", CFunction::appUUID() },
        { "deviceImsi", "" },
        { "osName", "iOS" },
        { "osVersion", platform::UIDevice::currentDevice().systemVersion() },
        { "deviceScreen", platform::NSStringFromCGSize(platform::UIScreen::mainScreen().bounds().size) },
        { "appName", "FieldlarkManager" },
        { "appVersion", shortVersion() },
        { "appId", "com.qh.hvk.fieldlarkmgr2" },
        { "ipAddress", IPHelper::deviceIPAdress() },
        { "feedbackContent", text(content) },
        { "feedbackType", text(type) },
        { "feedbackTypeName", "feedback" },
        { "image", "" },
    });
    // The feedback call goes to the field-tools host, not the delivery host.
    setup->setFullURL(feedbackAddress());
    return setup;
}
