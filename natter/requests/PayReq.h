/*
 * Holds the payment fields the merchant's server prepared: nonce, package, partner and prepay ids,
 * timestamp and signature. The class stores each one as given and neither computes nor checks any
 * of them.
 */
#pragma once

// The application's request to Natter to pay an order prepared by the merchant's server. Carried
// as Natter's "pay/?" address.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "natter/requests/BaseReq.h"

class PayReq final : public BaseReq {
public:
    static std::shared_ptr<PayReq> create();

    const std::optional<std::string>& nonceStr() const { return nonceStr_; }
    void setNonceStr(std::optional<std::string> nonceStr) { nonceStr_ = std::move(nonceStr); }
    const std::optional<std::string>& package() const { return package_; }
    void setPackage(std::optional<std::string> package) { package_ = std::move(package); }
    const std::optional<std::string>& partnerId() const { return partnerId_; }
    void setPartnerId(std::optional<std::string> partnerId) { partnerId_ = std::move(partnerId); }
    const std::optional<std::string>& prepayId() const { return prepayId_; }
    void setPrepayId(std::optional<std::string> prepayId) { prepayId_ = std::move(prepayId); }
    uint32_t timeStamp() const { return timeStamp_; }
    void setTimeStamp(uint32_t timeStamp) { timeStamp_ = timeStamp; }
    const std::optional<std::string>& sign() const { return sign_; }
    void setSign(std::optional<std::string> sign) { sign_ = std::move(sign); }

private:
    // Private, so objects come from create(), which returns a shared pointer; every string field
    // starts empty.
    PayReq() = default;

    std::optional<std::string> nonceStr_;
    std::optional<std::string> package_;
    std::optional<std::string> partnerId_;
    std::optional<std::string> prepayId_;
    // Unsigned 32 bits, and 0 until setTimeStamp is called.
    uint32_t timeStamp_ = 0;
    std::optional<std::string> sign_;
};
