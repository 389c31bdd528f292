/*
 * Builds a base request with type 0 and no open id.
 */
#include "natter/requests/BaseReq.h"

std::shared_ptr<BaseReq> BaseReq::create() { return std::shared_ptr<BaseReq>(new BaseReq()); }
