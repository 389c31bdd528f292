#include "src/ZodoruzOpenApi_IOS/OpenApiChannel.h"

#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiInterface.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzLoginDelegate.h"

namespace OpenApiChannel {

bool canOpenURL(const std::shared_ptr<platform::NSURL>& url,
    const std::shared_ptr<ZodoruzApiInterfaceDelegate>& delegate)
{
    return ZodoruzApiInterface::canOpenURL(url, delegate);
}

bool handleOpenURL(const std::shared_ptr<platform::NSURL>& url,
    const std::shared_ptr<ZodoruzApiInterfaceDelegate>& delegate)
{
    return ZodoruzApiInterface::handleOpenURL(url, delegate);
}

// YES when the response reached Orchard, or had nothing to reach (a request that did not come
// from Orchard); the result code itself is the interface's.
bool sendRespMessageToZodoruzApp(const std::shared_ptr<ZodoruzApiResp>& resp)
{
    return ZodoruzApiInterface::sendRespMessageToZodoruzApp(resp) == 0;
}

} // namespace OpenApiChannel
