/*
 * Builds the answer with new, because its private constructor rules out std::make_shared.
 */
#include "natter/requests/SendMessageToNTResp.h"

std::shared_ptr<SendMessageToNTResp> SendMessageToNTResp::create()
{
    return std::shared_ptr<SendMessageToNTResp>(new SendMessageToNTResp());
}
