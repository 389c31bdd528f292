#include "src/KWApi/KWBaseResp.h"

std::shared_ptr<KWBaseResp> KWBaseResp::create() { return std::shared_ptr<KWBaseResp>(new KWBaseResp()); }

std::shared_ptr<GetMessageFromKWResp> GetMessageFromKWResp::respWithContent(std::shared_ptr<KWApiObject> message)
{
    std::shared_ptr<GetMessageFromKWResp> resp(new GetMessageFromKWResp());
    resp->setType(1);
    resp->message_ = std::move(message);
    return resp;
}

std::shared_ptr<SendMessageToKWResp> SendMessageToKWResp::respWithResult(std::optional<std::string> result,
    std::optional<std::string> errorDescription, std::optional<std::string> extendInfo)
{
    std::shared_ptr<SendMessageToKWResp> resp(new SendMessageToKWResp());
    resp->setType(2);
    resp->setResult(std::move(result));
    resp->setErrorDescription(std::move(errorDescription));
    resp->setExtendInfo(std::move(extendInfo));
    return resp;
}

std::shared_ptr<ShowMessageFromKWResp> ShowMessageFromKWResp::respWithResult(std::optional<std::string> result,
    std::optional<std::string> errorDescription)
{
    std::shared_ptr<ShowMessageFromKWResp> resp(new ShowMessageFromKWResp());
    resp->setResult(std::move(result));
    resp->setErrorDescription(std::move(errorDescription));
    return resp;
}
