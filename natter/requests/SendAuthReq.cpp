/*
 * Makes the request with new, since std::make_shared cannot reach the private constructor.
 */
#include "natter/requests/SendAuthReq.h"

std::shared_ptr<SendAuthReq> SendAuthReq::create() { return std::shared_ptr<SendAuthReq>(new SendAuthReq()); }
