#pragma once

// The KW library's share side as the application calls it: sending shares to KW friends, Orchard
// and group tribes, answering KW's requests, handling the URLs through which KW answers, and the
// questions about the installed KW. Class operations only; the send operations run on the main
// thread. Every send answers a code (KWApiSendResultCode).
//
// The delegate is passed with each call and never kept.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NSURL.h"

class KWApiInterfaceDelegate;
class KWApiMessage;
class KWApiObject;
class KWBaseReq;
class KWBaseResp;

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

class KWApiInterface {
public:
    KWApiInterface() = delete;

    static int sendReq(const std::shared_ptr<KWBaseReq>& req);
    static int SendReqToOrchard(const std::shared_ptr<KWBaseReq>& req);
    static int SendReqToKWGroupTribe(const std::shared_ptr<KWBaseReq>& req);
    static int sendResp(const std::shared_ptr<KWBaseResp>& resp);
    static bool handleOpenURL(const std::shared_ptr<platform::NSURL>& url,
        const std::shared_ptr<KWApiInterfaceDelegate>& delegate);
    static bool isKWInstalled();
    static bool isKWSupportApi();
    static bool openKW();
    static std::string getKWInstallUrl();
    static void getKWUinOnlineStatues(const std::vector<std::string>& uins,
        const std::shared_ptr<KWApiInterfaceDelegate>& delegate);

    // Inner operations.
    static int sendMessageToKWWithReq(const std::shared_ptr<KWBaseReq>& req);
    static int sendMessageToKWOrchardWithReq(const std::shared_ptr<KWBaseReq>& req);
    static int sendMessageToKWGroupTribeWithReq(const std::shared_ptr<KWBaseReq>& req);
    static int sendGetMessageFromKWResp(const std::shared_ptr<KWBaseResp>& resp);
    static int sendShowMessageFromKWResp(const std::shared_ptr<KWBaseResp>& resp);
    static int SendMessageToKWRequest(const std::shared_ptr<KWApiMessage>& message);
    static int responseToGetMessageFromKW(const std::shared_ptr<KWApiMessage>& message);
    static int responseToShowMessageFromKW(const std::shared_ptr<KWApiMessage>& message);
    static void showMessageRequestFromKW(const std::shared_ptr<KWApiObject>& object,
        const std::shared_ptr<KWApiInterfaceDelegate>& delegate);
    static void getMessageRequestFromKW(const std::shared_ptr<KWApiInterfaceDelegate>& delegate);
    static bool responseToSendMessageToKW(const std::shared_ptr<KWApiObject>& object,
        const std::shared_ptr<KWApiInterfaceDelegate>& delegate);
    // Reports the outcome of a share's check: 0 as success, the refusals 3, 4, 5, 6, 10000 and
    // 10001 as failures, nothing for any other code.
    static void reportSDKCheck(int code, const std::string& cmd, bool isOrchard);

    // Testing
    // Told every operation above as it is sent, as "selector argument", and each delegate call
    // as it is made ("onResp: <type> <result>", "onReq: <type>").
    static void setCallObserverForTesting(std::function<void(std::string_view call)> observer);
};
