#pragma once

// What the KW facade tells its owner: how a login ended (as a login delegate), the logout, the
// incremental authorisation's question and outcome, the answer of each open-API call and dialog,
// an upload's progress, and a library window that asks to be closed; with the messages of the
// channel (as an interface delegate) and where the library's windows may turn (as a web-view
// delegate). The facade and the login registry hold it weakly. Main thread.
//
// Every operation is optional. Where the library does something else for a delegate that lacks an
// operation (falls back to another receiver, or to `responseDidReceived`), the delegate names the
// operations it has in `respondsToSelector`, under their selector names:
//
//   bool respondsToSelector(std::string_view selector) const override
//   {
//       return selector == "getUserInfoResponse:" || selector == "zodoruzDidLogout";
//   }

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "src/ZodoruzOpenApi_IOS/ZodoruzLoginDelegate.h"

class APIResponse;
class ZodoruzOAuth;

namespace platform {
class UIViewController;
} // namespace platform

class ZodoruzSessionDelegate : public ZodoruzLoginDelegate,
                               public ZodoruzApiInterfaceDelegate,
                               public ZodoruzWebViewDelegate {
public:
    // The operation a "<name>Response:" selector names, or null for a name that is not one of
    // the session delegate's response operations.
    using ResponseOperation = void (ZodoruzSessionDelegate::*)(const std::shared_ptr<APIResponse>&);
    static ResponseOperation responseOperation(std::string_view selector);

    virtual bool respondsToSelector(std::string_view /*selector*/) const { return false; }
    // Sends `response` to the operation a "<name>Response:" selector names, when the delegate has
    // it; NO when it has none. A delegate that answers a command outside this protocol (an
    // Orchard command's "appChallengeResponse:", say) overrides this for that name.
    virtual bool performResponse(std::string_view selector, const std::shared_ptr<APIResponse>& response);

    virtual void zodoruzDidLogout() { }
    // Asked only of a delegate that answers both `zodoruzNeedPerformIncrAuth:withPermissions:`
    // and `zodoruzDidUpdate:`.
    virtual bool answersIncrementalAuthorisation() const
    {
        return respondsToSelector("zodoruzNeedPerformIncrAuth:withPermissions:")
            && respondsToSelector("zodoruzDidUpdate:");
    }
    virtual bool zodoruzNeedPerformIncrAuth(ZodoruzOAuth&, const std::vector<std::string>& /*permissions*/)
    {
        return true;
    }
    virtual bool zodoruzNeedPerformReAuth(ZodoruzOAuth&) { return true; }
    virtual void zodoruzDidUpdate(ZodoruzOAuth&) { }
    // 1 failed, 2 cancelled by the user, 3 no network.
    virtual void zodoruzFailedUpdate(int /*reason*/) { }

    virtual void getUserInfoResponse(const std::shared_ptr<APIResponse>&) { }
    virtual void getListAlbumResponse(const std::shared_ptr<APIResponse>&) { }
    virtual void getListPhotoResponse(const std::shared_ptr<APIResponse>&) { }
    virtual void checkPageFansResponse(const std::shared_ptr<APIResponse>&) { }
    virtual void addShareResponse(const std::shared_ptr<APIResponse>&) { }
    virtual void addAlbumResponse(const std::shared_ptr<APIResponse>&) { }
    virtual void uploadPicResponse(const std::shared_ptr<APIResponse>&) { }
    virtual void addOneBlogResponse(const std::shared_ptr<APIResponse>&) { }
    virtual void addTopicResponse(const std::shared_ptr<APIResponse>&) { }
    virtual void setUserHeadpicResponse(const std::shared_ptr<APIResponse>&) { }
    virtual void getVipInfoResponse(const std::shared_ptr<APIResponse>&) { }
    virtual void getVipRichInfoResponse(const std::shared_ptr<APIResponse>&) { }
    virtual void matchNickTipsResponse(const std::shared_ptr<APIResponse>&) { }
    virtual void getIntimateFriendsResponse(const std::shared_ptr<APIResponse>&) { }
    virtual void sendStoryResponse(const std::shared_ptr<APIResponse>&) { }
    // The answer of a dialog or an Orchard command, with its name, for a delegate that lacks the
    // operation of that name.
    virtual void responseDidReceived(const std::shared_ptr<APIResponse>&, const std::string& /*message*/) { }
    virtual void zodoruzOAuthDidSendBodyData(ZodoruzOAuth&, std::int32_t /*bytesWritten*/,
        std::int32_t /*totalBytesWritten*/, std::int32_t /*totalBytesExpectedToWrite*/,
        const nlohmann::json& /*userData*/)
    {
    }
    virtual void zodoruzOAuthDoCloseViewController(ZodoruzOAuth&,
        const std::shared_ptr<platform::UIViewController>& /*viewController*/)
    {
    }
};
