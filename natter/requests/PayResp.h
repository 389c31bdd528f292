#pragma once

// Natter's answer to a payment request (the "pay/" return address).

#include <memory>
#include <optional>
#include <string>

#include "natter/requests/BaseResp.h"

class PayResp final : public BaseResp {
public:
    static std::shared_ptr<PayResp> create();

    const std::optional<std::string>& returnKey() const { return returnKey_; }
    void setReturnKey(std::optional<std::string> returnKey) { returnKey_ = std::move(returnKey); }

private:
    PayResp() = default;

    std::optional<std::string> returnKey_;
};
