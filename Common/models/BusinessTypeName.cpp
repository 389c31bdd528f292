/*
 * Switches a fee type code to its label; codes 11 to 14 are the return deductions of the
 * commissions 1 to 4.
 */
#include "Common/models/BusinessTypeName.h"

std::optional<std::string> businessTypeName(std::int32_t businessType)
{
    switch (businessType) {
    case 1:
        return "代购订单提成";
    case 2:
        return "推广客户订单提成";
    case 3:
        return "取件单提成";
    case 4:
        return "送件单提成";
    case 5:
        return "税金";
    case 6:
        return "调账";
    case 11:
        return "代购订单退货代扣";
    case 12:
        return "推广客户订单退货代扣";
    case 13:
        return "取件单退货代扣";
    case 14:
        return "送件单退货代扣";
    // Codes 7 to 10 and all others give no label.
    default:
        return std::nullopt;
    }
}
