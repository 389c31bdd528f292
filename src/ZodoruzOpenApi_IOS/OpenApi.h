#pragma once

// The login through the KW application and the transport to Orchard: the login registry (the
// callback scheme "zodoruz" + application id, the registered facade, the login and session
// delegates, the authorise state, the pasteboard last written), the probes of the installed KW
// and Orchard versions, the pasteboard and URL transport of requests, and the router of the URLs
// by which KW and Orchard answer ("<scheme>://orapp/<board>/<command>").
//
// The registry belongs to the application's process and holds nothing strongly: the facade and
// the delegates are weak (whoever starts a login keeps its delegate alive until it reported).
// Everything reads input from another application: an answer that does not decode is treated as
// no answer, never a crash. Main thread only.
//
//   OpenApi::registerAppWithDelegateAndOldApi(appId, sessionDelegate, facade);
//   OpenApi::authorizeWithPermission({"get_user_info"}, loginDelegate, 1);   // KW opens
//   OpenApi::handleOpenURL(url);   // KW's answer: the facade gets the token

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class ZodoruzLoginDelegate;
class ZodoruzOAuth;
class ZodoruzSessionDelegate;

namespace platform {
class NSURL;
class UIPasteboard;
} // namespace platform

// The pasteboard type of a request or answer on a named board.
inline constexpr char kOrappDataType[] = "orappDataType";
// Bound on an archive read from a pasteboard (a login answer or a command's answer).
inline constexpr std::size_t kOpenApiMaxArchiveBytes = 16 * 1024 * 1024;

class OpenApi {
public:
    OpenApi() = delete;

    static bool registerApp(const std::optional<std::string>& appId);
    static bool registerAppWithDelegateAndOldApi(const std::optional<std::string>& appId,
        const std::weak_ptr<ZodoruzSessionDelegate>& delegate, const std::weak_ptr<ZodoruzOAuth>& oldApi);
    static void unRegisterApp(const std::optional<std::string>& appId, const ZodoruzSessionDelegate* delegate,
        const ZodoruzOAuth* oldApi);
    static void unRegisterAppSessionDelegate(const ZodoruzSessionDelegate* delegate);
    static void clearParam();
    static void setZodoruzAuthorizeState(int state);
    static int zodoruzAuhorizeState();

    static int kwVersion();
    static int orchardVersion();
    static bool isOrchardInstalled();
    static bool isSupportGeneralPastboard();
    static bool isOrchardSupportGeneralPastboard();
    static bool canParseURL(const std::shared_ptr<platform::NSURL>& url);

    static bool authorizeWithPermission(const std::vector<std::string>& permissions,
        const std::weak_ptr<ZodoruzLoginDelegate>& delegate, int firstCall);
    static bool openKWWithCommand(int command, const std::optional<std::string>& pasteBoardName,
        const nlohmann::json& data);
    static bool openOrchardWithCommand(unsigned command, const std::optional<std::string>& pasteBoardName,
        const nlohmann::json& data);
    static bool openOrchardWithCommandStr(const std::string& command, const std::optional<std::string>& pasteBoardName,
        const nlohmann::json& data);
    static bool sendCommandToOrchard(const std::string& command, const nlohmann::json& params);
    static bool shareWithOrchardWithData(const nlohmann::json& data);

    // The board's name (a new uniquely named board when none is given); nothing when the
    // dictionary cannot be archived.
    static std::optional<std::string> saveDictionary(const nlohmann::json& dictionary,
        const std::shared_ptr<platform::UIPasteboard>& pasteBoard);
    static std::optional<std::string> saveDictionaryByGeneralPastboard(const nlohmann::json& dictionary);
    static std::string getGeneralPastboardNameKey();
    // A dictionary of plain values (texts, numbers, data and their containers) or nothing: an
    // item that is missing, not such an archive, holds an object of a class, is no dictionary,
    // or is larger than `kOpenApiMaxArchiveBytes`.
    static std::optional<nlohmann::json> getDictionaryFromPasteBoard(const std::optional<std::string>& name);
    // The same from the general pasteboard; the item is cleared.
    static std::optional<nlohmann::json> getDictionaryFromGeneralPasteBoard(const std::optional<std::string>& type);
    static nlohmann::json dictionaryByParseUrlFromSeparator(const std::optional<std::string>& text,
        const std::string& separator);

    static bool handleOpenURL(const std::shared_ptr<platform::NSURL>& url);
    static bool canHandleOpenURL(const std::shared_ptr<platform::NSURL>& url);
    static bool processMessage(const std::shared_ptr<platform::NSURL>& url);

    // Opens Orchard's start page "morchardopensdk://orapp/<scheme>/" when Orchard is installed.
    static bool openOrchard();
    static std::string getOrchardInstallUrl() { return ""; }
    static std::string getSupportingMaxApiVersion() { return "10.0"; }
    static std::string getApiVersion() { return "1.1"; }

    // The registry, as the facade and the channel read it.
    static std::string callbackScheme();
    static std::optional<std::string> lastPasteboardName();
    static std::shared_ptr<ZodoruzOAuth> registeredFacade();
    static std::shared_ptr<ZodoruzLoginDelegate> loginDelegate();
    static std::shared_ptr<ZodoruzSessionDelegate> sessionDelegate();
};
