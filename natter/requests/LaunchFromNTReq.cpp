/*
 * Makes the request with new, since std::make_shared cannot reach the private constructor.
 */
#include "natter/requests/LaunchFromNTReq.h"

std::shared_ptr<LaunchFromNTReq> LaunchFromNTReq::create()
{
    return std::shared_ptr<LaunchFromNTReq>(new LaunchFromNTReq());
}
