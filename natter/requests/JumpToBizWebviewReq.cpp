/*
 * Builds the request with new, because its private constructor rules out std::make_shared.
 */
#include "natter/requests/JumpToBizWebviewReq.h"

std::shared_ptr<JumpToBizWebviewReq> JumpToBizWebviewReq::create()
{
    return std::shared_ptr<JumpToBizWebviewReq>(new JumpToBizWebviewReq());
}
