/*
 * Factory functions for the three KW requests. Each one builds a new request through its protected
 * constructor and stamps its type: 1 for a share, 0 when KW asks for content, 2 when KW asks the
 * application to show content. The two that carry content also store the given object.
 */
#include "src/KWApi/SendMessageToKWReq.h"

std::shared_ptr<SendMessageToKWReq> SendMessageToKWReq::reqWithContent(std::shared_ptr<KWApiObject> message)
{
    std::shared_ptr<SendMessageToKWReq> req(new SendMessageToKWReq());
    req->setType(shareType);
    req->message_ = std::move(message);
    return req;
}

std::shared_ptr<GetMessageFromKWReq> GetMessageFromKWReq::req()
{
    std::shared_ptr<GetMessageFromKWReq> req(new GetMessageFromKWReq());
    req->setType(0);
    return req;
}

std::shared_ptr<ShowMessageFromKWReq> ShowMessageFromKWReq::reqWithContent(std::shared_ptr<KWApiObject> message)
{
    std::shared_ptr<ShowMessageFromKWReq> req(new ShowMessageFromKWReq());
    req->setType(2);
    req->message_ = std::move(message);
    return req;
}
