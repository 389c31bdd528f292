/*
 * Makes a row state through create, starting collapsed at index zero.
 */
#include "Common/models/CommissionItem.h"

std::shared_ptr<CommissionItem> CommissionItem::create()
{
    return std::shared_ptr<CommissionItem>(new CommissionItem());
}
