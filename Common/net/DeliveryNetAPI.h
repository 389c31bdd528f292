#pragma once

// The catalogue of every service call the application makes through its request layer: one class
// operation per call, each answering a freshly built request descriptor with `fullURL` and
// `params` filled (no display settings, method, time-out or extra parameters: those keep the
// descriptor's defaults). Every value — hosts (ServiceConfig), the signed-in pin, the version, the
// device's address — is read when the operation runs; nothing is kept.
//
// Delivery-service form calls carry the common parameters `qhAccount` (the escaped pin),
// `clientVersion`, `client` and `remoteIp`; gateway calls carry the gateway parameters of
// `getRpxPublicParamers` (with a fresh `uuid` per call) and the envelope `service`, `method`,
// `alias` and `param`. The texts inside `param` are written by the JSON serialiser, so no
// argument can break out of its field; an absent one is written "(null)". The bar-code address
// carries the pin escaped once and the cooperation code, version and address as they are.
// Elsewhere an absent argument or pin is sent as the empty text.
//
//   auto setup = DeliveryNetAPI::getUnconfirmFeeSum(stationCode, "CURRENTMONTH");
//   netManager->requestWithReqSet(setup, HVKNetShowSetup::create(), completion);
//
// Class operations only; main thread.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Common/net/HVKRequestSetup.h"

class DeliveryNetAPI {
public:
    using Text = std::optional<std::string>;

    DeliveryNetAPI() = delete;

    // Delivery-service form calls ("/pzt/<endpoint>").
    static std::shared_ptr<HVKRequestSetup> getHomeInfo();
    static std::shared_ptr<HVKRequestSetup> getPersonInfo();
    static std::shared_ptr<HVKRequestSetup> getCooperationNumImageWithCooperationCode(const Text& cooperationCode);
    static std::shared_ptr<HVKRequestSetup> getContractInfo();
    static std::shared_ptr<HVKRequestSetup> getPromotion();
    static std::shared_ptr<HVKRequestSetup> getCustomerInfo();
    static std::shared_ptr<HVKRequestSetup> getFee();
    static std::shared_ptr<HVKRequestSetup> validatePztAccountRole();
    static std::shared_ptr<HVKRequestSetup> getNoticeListWithNoticeType(const Text& noticeType,
        const Text& andLastRequestTime);
    static std::shared_ptr<HVKRequestSetup> getDeliveryTaskListWithLastRequestTime(const Text& lastRequestTime);
    static std::shared_ptr<HVKRequestSetup> deliverySignWithWaybillCode(const Text& waybillCode);
    static std::shared_ptr<HVKRequestSetup> getRejectReason();
    static std::shared_ptr<HVKRequestSetup> deliveryRejectWithWaybillCode(const Text& waybillCode,
        const Text& andRejectReasonType);
    static std::shared_ptr<HVKRequestSetup> finishFetchOrderWithWaybillCode(const Text& waybillCode);
    static std::shared_ptr<HVKRequestSetup> stopFetchOrderWithWaybillCode(const Text& waybillCode);
    static std::shared_ptr<HVKRequestSetup> getHotsGoods();
    static std::shared_ptr<HVKRequestSetup> getActivitiesWithSlotIds(const Text& slotIds);
    static std::shared_ptr<HVKRequestSetup> getQHStreetCategory();
    static std::shared_ptr<HVKRequestSetup> getQHStreetListWithStartPage(int startPage, int size, const Text& cid1,
        const Text& cid2, const Text& cid3);
    static std::shared_ptr<HVKRequestSetup> syncExchequerStatus();

    // Gateway calls ("/mvc/rpxHttpGWP").
    static std::shared_ptr<HVKRequestSetup> getMyClientDetailStartPage(long startPage, long size, long searchType);
    static std::shared_ptr<HVKRequestSetup> getConfirmedFeeDetailBySettlementId(int settlementId, int pageIndex);
    static std::shared_ptr<HVKRequestSetup> getUnconfirmFeeSum(const Text& stationCode, const Text& periodType);
    static std::shared_ptr<HVKRequestSetup> getConfirmedFeeByStationCode(const Text& stationCode, const Text& month);
    static std::shared_ptr<HVKRequestSetup> getUnconfirmFeeDetailByStationCode(const Text& stationCode,
        const Text& periodType, const Text& feeType, int pageIndex);

    // The gateway's common parameters, a new dictionary with a fresh `uuid`.
    static nlohmann::json getRpxPublicParamers();
    // The address of the bar-code image of the promoter's cooperation point.
    static std::string getCooperationNumImageURLWithCooperationCode(const Text& cooperationCode);
    // The field-tools feedback call, with its own parameters and none of the common ones.
    static std::shared_ptr<HVKRequestSetup> submitFeedBackByConent(const Text& content, const Text& type);

    static constexpr char gatewayAppId[] = "4416";
    static constexpr char customerService[] = "com.qh.vn.pzt.rpx.PztCustomerRpxService";
    static constexpr char financeService[] = "com.qh.vn.pzt.rpx.VnFinanceQueryService";
    static constexpr char gatewayAlias[] = "pzt_china";
};
