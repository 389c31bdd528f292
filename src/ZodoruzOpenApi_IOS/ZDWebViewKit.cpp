#include "src/ZodoruzOpenApi_IOS/ZDWebViewKit.h"

std::shared_ptr<ZDWebViewKit> ZDWebViewKit::initWithUrl(std::shared_ptr<platform::NSURL> url,
    std::optional<std::string> webTitle, std::weak_ptr<ZDWebViewKitDelegate> delegate)
{
    std::shared_ptr<ZDWebViewKit> kit(new ZDWebViewKit());
    kit->url_ = std::move(url);
    kit->webTitle_ = std::move(webTitle);
    kit->delegate_ = std::move(delegate);
    return kit;
}

void ZDWebViewKit::open() { }
