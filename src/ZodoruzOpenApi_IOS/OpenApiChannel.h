#pragma once

// The message channel's entries as the login registry and the facade reach them: whether a URL
// is the channel's, handing it over with the session delegate, and an answer to the application
// that sent a request. Kept apart so that the registry depends on the channel through these
// three calls only. Main thread.

#include <memory>

class ZodoruzApiInterfaceDelegate;
class ZodoruzApiResp;

namespace platform {
class NSURL;
} // namespace platform

namespace OpenApiChannel {

bool canOpenURL(const std::shared_ptr<platform::NSURL>& url,
    const std::shared_ptr<ZodoruzApiInterfaceDelegate>& delegate);
bool handleOpenURL(const std::shared_ptr<platform::NSURL>& url,
    const std::shared_ptr<ZodoruzApiInterfaceDelegate>& delegate);
bool sendRespMessageToZodoruzApp(const std::shared_ptr<ZodoruzApiResp>& resp);

} // namespace OpenApiChannel
