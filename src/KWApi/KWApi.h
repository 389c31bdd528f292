#pragma once

// The share side's registration, checks, dispatch and capability probes. Class operations only;
// main thread.
//
// `sendMessage` is the one routine that decides how a share leaves the phone: a URL that opens
// KW, the SDK's web share when KW cannot take it, or a refusal, answered as a send code
// (KWApiSendResultCode in KWApiInterface.h). A URL share whose preview is only an address answers
// 7: the preview is fetched first and the share repeated (KWApiTask.h).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/NSURL.h"

class KWApiAdItem;
class KWApiInterfaceDelegate;
class KWApiMessage;

class KWApi {
public:
    KWApi() = delete;

    static void registerZURidovorAppId(const std::optional<std::string>& appId);
    static void registerZURidovorOpenId(const std::optional<std::string>& openId);
    static void registerKWUin(const std::optional<std::string>& uin);
    static void registerAccessToken(const std::optional<std::string>& token);
    // Puts the application's plug-in record (scheme = the MKW id) on the registry board.
    static void registerPluginWithId(const std::optional<std::string>& mkwAppId);

    static bool checkKWApiURLMessage(const std::shared_ptr<KWApiMessage>& message);
    static void showErrorWithWebView(const std::shared_ptr<KWApiMessage>& message);
    static int sendMessage(const std::shared_ptr<KWApiMessage>& message);
    static std::shared_ptr<KWApiMessage> handleOpenURL(const std::shared_ptr<platform::NSURL>& url);
    static std::optional<std::vector<std::shared_ptr<KWApiAdItem>>> getAdItemArray();
    static void getKWUinOnlineStatues(const std::vector<std::string>& uins,
        std::weak_ptr<KWApiInterfaceDelegate> delegate);
    static std::string getKWInstallURL();
    static bool openKWApp();
    static bool joinGroup(const std::optional<std::string>& uin, const std::optional<std::string>& key);
    static void cgiShareReportWithMessage(const std::shared_ptr<KWApiMessage>& message, int acttype, int reporttype,
        int callsource);

    static bool isKWInstalled();
    static bool isKWSupportApi();
    static bool isKWSupportOrchardShare();
    static bool isKWSupportApiForWallet();
    static bool isKWSupportAddFriend();
    static bool isKWSupportApiForWPA();
    static bool isKWSupportApiForGameConsortiumBindingGroup();
    static bool isKWSupportApiForDataLine();
    static bool isKWSupportKWGroupTribeShare();
};
