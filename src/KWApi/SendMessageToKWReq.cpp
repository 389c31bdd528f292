#include "src/KWApi/SendMessageToKWReq.h"

#include "src/KWApi/KWApiObject.h"

std::shared_ptr<SendMessageToKWReq> SendMessageToKWReq::reqWithContent(std::shared_ptr<KWApiObject> message)
{
    std::shared_ptr<SendMessageToKWReq> req(new SendMessageToKWReq());
    req->setType(shareType);
    req->message_ = std::move(message);
    return req;
}
