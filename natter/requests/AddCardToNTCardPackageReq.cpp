/*
 * Builds an empty card-package request whose card list starts empty.
 */
#include "natter/requests/AddCardToNTCardPackageReq.h"

std::shared_ptr<AddCardToNTCardPackageReq> AddCardToNTCardPackageReq::create()
{
    return std::shared_ptr<AddCardToNTCardPackageReq>(new AddCardToNTCardPackageReq());
}
