/*
 * Makes the request with new, since std::make_shared cannot reach the private constructor.
 */
#include "natter/requests/JumpToBizProfileReq.h"

std::shared_ptr<JumpToBizProfileReq> JumpToBizProfileReq::create()
{
    return std::shared_ptr<JumpToBizProfileReq>(new JumpToBizProfileReq());
}
