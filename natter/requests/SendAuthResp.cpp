/*
 * Builds the answer with new, because its private constructor rules out std::make_shared.
 */
#include "natter/requests/SendAuthResp.h"

std::shared_ptr<SendAuthResp> SendAuthResp::create() { return std::shared_ptr<SendAuthResp>(new SendAuthResp()); }
