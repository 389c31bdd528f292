/*
 * Builds the request with new, because the private constructor rules out std::make_shared.
 */
#include "natter/requests/GetMessageFromNTReq.h"

std::shared_ptr<GetMessageFromNTReq> GetMessageFromNTReq::create()
{
    return std::shared_ptr<GetMessageFromNTReq>(new GetMessageFromNTReq());
}
