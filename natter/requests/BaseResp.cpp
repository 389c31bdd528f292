/*
 * Makes BaseResp objects with new, because the protected constructor keeps std::make_shared from
 * reaching it.
 */
#include "natter/requests/BaseResp.h"

std::shared_ptr<BaseResp> BaseResp::create() { return std::shared_ptr<BaseResp>(new BaseResp()); }
