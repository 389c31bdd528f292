#pragma once

// The names the commission screens show for the fee type codes that `businessType` carries
// (FeeVosModel, OrderDetailModel, CommissionMonthModel).

#include <cstdint>
#include <optional>
#include <string>

// 1 "代购订单提成", 2 "推广客户订单提成", 3 "取件单提成", 4 "送件单提成", 5 "税金", 6 "调账",
// 11 "代购订单退货代扣", 12 "推广客户订单退货代扣", 13 "取件单退货代扣", 14 "送件单退货代扣";
// none for any other code.
std::optional<std::string> businessTypeName(std::int32_t businessType);
