/*
 * Builds the answer with new, because its private constructor rules out std::make_shared.
 */
#include "natter/requests/ShowMessageFromNTResp.h"

std::shared_ptr<ShowMessageFromNTResp> ShowMessageFromNTResp::create()
{
    return std::shared_ptr<ShowMessageFromNTResp>(new ShowMessageFromNTResp());
}
