#pragma once

// The channel between the application and the Orchard and KW applications: Orchard (or KW) leaves
// an archived request on the general pasteboard and opens a channel URL in the application; the
// request is offered to a delegate, and a declined request from Orchard gets an archived response
// back on the pasteboard with a URL opened in Orchard. The channel keeps no state; the delegate
// (ZodoruzLoginDelegate.h) is not retained. Main thread.
//
// Result codes of `sendRespMessageToZodoruzApp`: -1 no response; 0 sent (or nothing to send, for
// a request that did not come from Orchard); 1 Orchard not installed; 2 Orchard lacks the channel;
// 3 a message fails its check or the archive passes 10,485,760 bytes; 4 the URL did not open.

#include <memory>
#include <optional>
#include <string>

namespace platform {
class NSURL;
} // namespace platform

class ZodoruzApiInterfaceDelegate;
class ZodoruzApiResp;

class ZodoruzApiInterface {
public:
    static constexpr std::size_t kMaxResponseArchiveBytes = 10485760;

    // NO when the URL decodes to nothing or to a response (the delegate is not told); YES for a
    // request, after offering it to the delegate, and for any other decoded object. A delegate
    // that declines the request (answers NO) has a response with -1 sent back; one that accepts
    // it, or has no `onZodoruzReq:`, has nothing sent.
    static bool handleOpenURL(const std::shared_ptr<platform::NSURL>& url,
        const std::weak_ptr<ZodoruzApiInterfaceDelegate>& delegate);
    // A check of the URL's scheme, host and path only; the pasteboard is not read.
    static bool canOpenURL(const std::shared_ptr<platform::NSURL>& url,
        const std::weak_ptr<ZodoruzApiInterfaceDelegate>& delegate);
    static int sendRespMessageToZodoruzApp(const std::shared_ptr<ZodoruzApiResp>& response);
    static bool installIphoneOrchard();
    static bool iphoneOrchardSupportApi();
    static bool isZodoruzAppInstall(int platform);
    static bool isZodoruzAppSupportZodoruzApi(int platform);
    static void openThirdApp(const std::optional<std::string>& appId);
    // Sends nothing: always 2.
    static int sendRespMessaageToThirdApp(const std::shared_ptr<ZodoruzApiResp>& response,
        const std::optional<std::string>& appId);
    // Nothing for every platform.
    static std::optional<std::string> getZodoruzAppInstallUrl(int platform);
    // Does nothing.
    static void registApp(const std::optional<std::string>& anything);

    ZodoruzApiInterface() = delete;
};
