/*
 * Builds the card with new, because its private constructor rules out std::make_shared.
 */
#include "natter/requests/NTCardItem.h"

std::shared_ptr<NTCardItem> NTCardItem::create() { return std::shared_ptr<NTCardItem>(new NTCardItem()); }
