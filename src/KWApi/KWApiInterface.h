#pragma once

// The KW library's share side as the application calls it: the handling of the URLs through
// which KW answers a share or asks the application for content.
//
// FIXME: the message-URL converter with its Base64 values, the pasteboards, the preview fetch and
// the capability probes are not here yet: `sendReq` and `SendReqToOrchard` check a share and keep
// it in the process for the tests to read, answering "KW not installed" while KW is absent and
// "failed" otherwise, since nothing can be handed to KW yet. `handleOpenURL` recognises the answer
// and request hosts by name and tells the delegate, which is what the application relies on. A
// URL it does not recognise answers NO, as the full library does.
//
// Class operations only; main thread. The sent shares and the call observer are the current
// application's.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NSURL.h"

class KWApiInterfaceDelegate;
class KWBaseReq;

// Result codes of the share operations.
enum KWApiSendResultCode : int {
    KWApiSendResultFailed = -1,
    KWApiSendResultSent = 0,
    KWApiSendResultKWNotInstalled = 1,
    KWApiSendResultKWNotSupportApi = 2,
    KWApiSendResultMessageTypeInvalid = 3,
    KWApiSendResultMessageContentNull = 4,
    KWApiSendResultMessageContentInvalid = 5,
    KWApiSendResultAppNotRegistered = 6,
    KWApiSendResultSentInBackground = 7,
    KWApiSendResultVersionNeedUpdate = 8,
    KWApiSendResultOrchardNotSupportText = 10000,
    KWApiSendResultOrchardNotSupportImage = 10001,
};

// A share that passed the checks, where it was going, and the code answered.
struct KWSentRequest {
    std::shared_ptr<KWBaseReq> request;
    bool toOrchard = false;
    int answer = KWApiSendResultFailed;
};

class KWApiInterface {
public:
    KWApiInterface() = delete;

    // +[KWApiInterface handleOpenURL:delegate:] — a URL with the host "response_from_kw" tells
    // the delegate `onResp:`; "request_from_kw" with the path "/pick" or "/view" tells it
    // `onReq:`; anything else, or a missing URL, answers NO. A missing delegate hears nothing.
    static bool handleOpenURL(const std::shared_ptr<platform::NSURL>& url,
        const std::shared_ptr<KWApiInterfaceDelegate>& delegate);

    // +[KWApiInterface sendReq:] (to a KW friend) and +[KWApiInterface SendReqToOrchard:]: -1 for
    // no request or one that is not a share (type 1); 5 for a title over 128 or a description over
    // 512 characters, preview bytes over 1,048,576, or no address or one over 1,024 characters.
    static int sendReq(const std::shared_ptr<KWBaseReq>& req);
    static int SendReqToOrchard(const std::shared_ptr<KWBaseReq>& req);

    // Testing
    // Every share that passed the checks in this process, in order.
    static std::vector<KWSentRequest> sentRequestsForTesting();
    // Told every operation above as it is sent, as "selector argument".
    static void setCallObserverForTesting(std::function<void(std::string_view call)> observer);
};
