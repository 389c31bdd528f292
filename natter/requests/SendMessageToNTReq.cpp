/*
 * Makes the request with new, since std::make_shared cannot reach the private constructor.
 */
#include "natter/requests/SendMessageToNTReq.h"

std::shared_ptr<SendMessageToNTReq> SendMessageToNTReq::create()
{
    return std::shared_ptr<SendMessageToNTReq>(new SendMessageToNTReq());
}
