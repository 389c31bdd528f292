/*
 * Builds the answer with new, because its private constructor rules out std::make_shared.
 */
#include "natter/requests/PayResp.h"

std::shared_ptr<PayResp> PayResp::create() { return std::shared_ptr<PayResp>(new PayResp()); }
