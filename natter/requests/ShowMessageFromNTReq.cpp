/*
 * Makes the request with new, since std::make_shared cannot reach the private constructor.
 */
#include "natter/requests/ShowMessageFromNTReq.h"

std::shared_ptr<ShowMessageFromNTReq> ShowMessageFromNTReq::create()
{
    return std::shared_ptr<ShowMessageFromNTReq>(new ShowMessageFromNTReq());
}
