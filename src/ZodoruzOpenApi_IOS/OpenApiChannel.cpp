#include "src/ZodoruzOpenApi_IOS/OpenApiChannel.h"

// FIXME: the message channel (ZodoruzApiInterface) is not in this library yet, so no URL is the
// channel's and no answer can be sent; every URL goes on to the login registry and the facade,
// which is what an application without the channel's scheme sees.

namespace OpenApiChannel {

bool canOpenURL(const std::shared_ptr<platform::NSURL>&, const std::shared_ptr<ZodoruzApiInterfaceDelegate>&)
{
    return false;
}

bool handleOpenURL(const std::shared_ptr<platform::NSURL>&, const std::shared_ptr<ZodoruzApiInterfaceDelegate>&)
{
    return false;
}

bool sendRespMessageToZodoruzApp(const std::shared_ptr<ZodoruzApiResp>&) { return false; }

} // namespace OpenApiChannel
