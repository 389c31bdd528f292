/*
 * Makes the request with new, since std::make_shared cannot reach the private constructor.
 */
#include "natter/requests/PayReq.h"

std::shared_ptr<PayReq> PayReq::create() { return std::shared_ptr<PayReq>(new PayReq()); }
