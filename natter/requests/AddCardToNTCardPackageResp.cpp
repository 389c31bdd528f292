/*
 * Builds an empty card-package answer that has no cards yet.
 */
#include "natter/requests/AddCardToNTCardPackageResp.h"

std::shared_ptr<AddCardToNTCardPackageResp> AddCardToNTCardPackageResp::create()
{
    return std::shared_ptr<AddCardToNTCardPackageResp>(new AddCardToNTCardPackageResp());
}
