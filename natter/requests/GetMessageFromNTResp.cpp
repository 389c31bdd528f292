/*
 * Builds the answer with new, because its private constructor rules out std::make_shared.
 */
#include "natter/requests/GetMessageFromNTResp.h"

std::shared_ptr<GetMessageFromNTResp> GetMessageFromNTResp::create()
{
    return std::shared_ptr<GetMessageFromNTResp>(new GetMessageFromNTResp());
}
