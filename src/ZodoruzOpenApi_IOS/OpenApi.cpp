/*
 * Hands requests to the KW and Orchard apps and takes their answers back, through one process-wide
 * registry that holds the callback scheme, the last pasteboard name, the facade and the two
 * delegates. A request is archived onto a pasteboard: either a uniquely named one, or the general
 * one under a type derived from the callback scheme. The other app is then opened at an address
 * carrying the scheme, the board name and a generalpastboard flag. The answer returns as a URL in
 * the callback scheme; processMessage reads the board recorded in the registry and turns command 0
 * into a login on the facade and other commands into responses for the session delegate.
 * registerApp must run first, since until then the scheme is empty and no answer URL matches.
 */
#include "src/ZodoruzOpenApi_IOS/OpenApi.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "platform/device/NSKeyedArchiver.h"
#include "platform/device/NSKeyedUnarchiver.h"
#include "platform/device/UIPasteboard.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/net/NSURL.h"
#include "platform/phone/UIApplication.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/TcApiTool.h"
#include "src/ZodoruzOpenApi_IOS/OpenApiChannel.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

namespace {

// The registry belongs to the application's process: it goes when the process ends.
struct OpenApiRegistry {
    // Set by registerApp to "zodoruz" plus the app id; every outgoing address and the general
    // pasteboard type are built from it.
    std::string callbackScheme;
    // Written on every save so that processMessage reads back the same board; absent after a fresh
    // start, when processMessage falls back to the general type.
    std::optional<std::string> lastPasteboardName;
    std::weak_ptr<ZodoruzOAuth> facade;
    std::weak_ptr<ZodoruzLoginDelegate> loginDelegate;
    std::weak_ptr<ZodoruzSessionDelegate> sessionDelegate;
    // Only stored and read back here, except that any login answer resets it to 0.
    int authorizeState = 0;
};

OpenApiRegistry& openApiRegistry()
{
    // Created on first use and shared afterwards, so every function in this unit sees the same
    // fields.
    return *platform::ApplicationContext::current()->shared<OpenApiRegistry>(
        [] { return std::make_shared<OpenApiRegistry>(); });
}

bool openApiCanOpen(const std::string& address)
{
    const auto url = platform::NSURL::URLWithString(address);
    const auto application = platform::UIApplication::sharedApplication();
    // A null URL (an address the platform rejects) or a missing application both count as not
    // openable.
    return url && application && application->canOpenURL(url);
}

// The first address the platform can open decides; none gives 0.
int openApiProbe(const std::vector<std::pair<const char*, int>>& addresses)
{
    // Callers list addresses from the highest version down, so the newest installed client wins
    // even when older addresses also open.
    for (const auto& [address, version] : addresses)
        if (openApiCanOpen(address))
            return version;
    return 0;
}

std::string openApiLowerCased(std::string text)
{
    // The cast through unsigned char keeps bytes above 127 from reaching tolower as negative
    // values.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool openApiIsCallbackScheme(const platform::NSURL& url)
{
    const auto& scheme = openApiRegistry().callbackScheme;
    // The comparison ignores case on both sides; an empty registered scheme never matches, so
    // nothing is taken as an answer before registration.
    return url.scheme() && !scheme.empty() && openApiLowerCased(*url.scheme()) == openApiLowerCased(scheme);
}

bool openApiIsAnswerURL(const platform::NSURL& url)
{
    // An answer needs both the callback scheme and the host "orapp", in any case.
    return openApiIsCallbackScheme(url) && url.host() && openApiLowerCased(*url.host()) == "orapp";
}

// The path's components as the platform lists them: "/" first, then every non-empty segment.
std::vector<std::string> openApiPathComponents(const std::string& path)
{
    std::vector<std::string> components;
    if (path.empty())
        return components;
    if (path.front() == '/')
        components.push_back("/");
    std::size_t start = 0;
    // Using <= lets the last segment end at path.size(). Traced: "/x/7" gives "/", then start 1
    // yields "x", start 3 yields "7", start 5 stops; that is three components. "/x/" stops after
    // "x", because an empty segment is never pushed.
    while (start <= path.size()) {
        auto end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            components.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return components;
}

// Opens `text` once escaped as a whole; NO when the platform cannot open it.
bool openApiOpenEscaped(const std::string& text)
{
    // The escape covers the whole address, scheme and flag included; a failed escape gives a null
    // URL and so false.
    const auto escaped = platform::NSString::stringByAddingPercentEscapesUsingEncoding(text);
    const auto url = escaped ? platform::NSURL::URLWithString(*escaped) : nullptr;
    const auto application = platform::UIApplication::sharedApplication();
    if (!url || !application || !application->canOpenURL(url))
        return false;
    application->openURL(url);
    return true;
}

// Only what the forms carry: dictionaries of texts, numbers (and booleans) and data.
bool openApiIsPlainDictionary(const nlohmann::json& value, int depth = 0)
{
    // Arrays and nulls are refused, and so is nesting past depth 8: the root is depth 0, so an
    // object at depth 9 fails the whole dictionary.
    if (!value.is_object() || depth > 8)
        return false;
    for (const auto& [key, item] : value.items())
        if (!(item.is_string() || item.is_number() || item.is_boolean() || item.is_binary()
                || (item.is_object() && openApiIsPlainDictionary(item, depth + 1))))
            return false;
    return true;
}

std::optional<nlohmann::json> openApiDictionaryFromArchive(const std::optional<std::string>& bytes)
{
    // The size limit is checked before unarchiving and is passed again as the unarchiver's own
    // limit.
    if (!bytes || bytes->size() > kOpenApiMaxArchiveBytes)
        return std::nullopt;
    auto value = platform::NSKeyedUnarchiver::unarchivedPropertyList(*bytes, kOpenApiMaxArchiveBytes);
    if (!value || !openApiIsPlainDictionary(*value))
        return std::nullopt;
    return value;
}

std::optional<std::string> openApiTextOf(const nlohmann::json& dictionary, const char* key)
{
    // A key that holds a number or anything other than a string reads as absent.
    if (!dictionary.contains(key) || !dictionary[key].is_string())
        return std::nullopt;
    return dictionary[key].get<std::string>();
}

// "expires_in": absent, 30 days; 0 or no number, the far future; otherwise that many seconds from
// now, never past the far future.
platform::NSDate openApiExpiryOf(const nlohmann::json& answer)
{
    constexpr double thirtyDays = 2592000;
    if (!answer.contains("expires_in"))
        return platform::NSDate::dateWithTimeIntervalSinceNow(thirtyDays);
    const auto& value = answer["expires_in"];
    double seconds = 0;
    // Booleans, nulls and objects fall through both branches and keep 0, which leads to the far
    // future.
    if (value.is_string())
        seconds = static_cast<double>(platform::NSString::integerValue(value.get<std::string>()));
    else if (value.is_number())
        seconds = std::trunc(value.get<double>());
    if (!std::isfinite(seconds) || seconds == 0)
        return platform::NSDate::distantFuture();
    const auto date = platform::NSDate::dateWithTimeIntervalSinceNow(seconds);
    // The min caps a huge count such as 1e300 at the far future.
    return std::min(date, platform::NSDate::distantFuture());
}

// The Orchard command's selector: "AppInvitation" gives "appInvitationResponse:".
std::string openApiResponseSelector(const std::string& command)
{
    std::string selector = command;
    // The caller guarantees a non-empty command; only the first character changes case.
    selector[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(selector[0])));
    return selector + "Response:";
}

std::shared_ptr<APIResponse> openApiResponseOf(const std::optional<nlohmann::json>& answer)
{
    // Only a binary "response_data" counts; a text or number there, or an absent answer, gives no
    // response.
    if (!answer || !answer->contains("response_data") || !(*answer)["response_data"].is_binary())
        return nullptr;
    const auto& bytes = (*answer)["response_data"].get_binary();
    return APIResponse::unarchivedResponse(std::string(bytes.begin(), bytes.end()));
}

void openApiDeliverCommandResponse(const std::shared_ptr<APIResponse>& response, const std::string& selector,
    const std::string& message)
{
    const auto delegate = openApiRegistry().sessionDelegate.lock();
    if (!response || !delegate)
        return;
    // A delegate that handles the specific selector ends delivery there; the generic callback is
    // only a fallback, and only when the delegate declares it.
    if (delegate->performResponse(selector, response))
        return;
    if (delegate->respondsToSelector("responseDidReceived:forMessage:"))
        delegate->responseDidReceived(response, message);
}

bool openApiProcessLoginAnswer(std::optional<nlohmann::json> answer)
{
    auto& r = openApiRegistry();
    // Reset before any early return, so every login answer, even one that is dropped, clears the
    // state.
    r.authorizeState = 0;
    const auto facade = r.facade.lock();
    if (!answer || !facade)
        return true;
    auto& a = *answer;
    // Only the exact text "YES" counts as a cancel; any other value goes on to the token checks.
    if (openApiTextOf(a, "user_cancelled") == std::optional<std::string>("YES")) {
        if (const auto delegate = r.loginDelegate.lock())
            delegate->zodoruzDidNotLogin(true);
        return true;
    }
    const auto openId = openApiTextOf(a, "openid");
    // An answer without an open id or a token is no session: the one the facade holds stays.
    if (!openId || !openApiTextOf(a, "access_token")) {
        if (const auto delegate = r.loginDelegate.lock())
            delegate->zodoruzDidNotLogin(false);
        return true;
    }
    // Each consumed key is erased right after use, so setPassData receives only the keys the
    // facade was not given separately.
    facade->setOpenId(openId);
    a.erase("openid");
    facade->setAccessToken(openApiTextOf(a, "access_token"));
    a.erase("access_token");
    facade->setExpirationDate(openApiExpiryOf(a));
    a.erase("expires_in");
    facade->setEncryToken(openApiTextOf(a, "encrytoken"));
    a.erase("encrytoken");
    facade->setPassData(a);
    if (const auto delegate = r.loginDelegate.lock()) {
        // openId is always set at this point; the result depends on whether the facade kept the
        // token and an expiry after the setters.
        if (openId && facade->accessToken() && facade->expirationDate())
            delegate->zodoruzDidLogin();
        else
            delegate->zodoruzDidNotLogin(false);
    }
    // True even when the login failed: the URL was still handled.
    return true;
}

} // namespace

bool OpenApi::registerApp(const std::optional<std::string>& appId)
{
    // An absent id gives the literal suffix "(null)"; a repeated call replaces the scheme.
    openApiRegistry().callbackScheme = "zodoruz" + appId.value_or("(null)");
    return true;
}

bool OpenApi::registerAppWithDelegateAndOldApi(const std::optional<std::string>& appId,
    const std::weak_ptr<ZodoruzSessionDelegate>& delegate, const std::weak_ptr<ZodoruzOAuth>& oldApi)
{
    auto& r = openApiRegistry();
    r.facade = oldApi;
    // One delegate fills both slots; authorizeWithPermission may later replace the login one.
    r.loginDelegate = delegate;
    r.sessionDelegate = delegate;
    return registerApp(appId);
}

void OpenApi::unRegisterApp(const std::optional<std::string>&, const ZodoruzSessionDelegate* delegate,
    const ZodoruzOAuth* oldApi)
{
    // Called from the facade's destructor, when its own weak references have already expired:
    // an expired entry is the one going.
    auto& r = openApiRegistry();
    // Raw pointers are compared, since the objects are mid-destruction; an entry that no longer
    // locks is cleared as well.
    if (const auto session = r.sessionDelegate.lock(); !session || session.get() == delegate)
        r.sessionDelegate.reset();
    if (const auto facade = r.facade.lock(); !facade || facade.get() == oldApi)
        r.facade.reset();
    // The facade's pointer is converted to its login delegate base so that it compares equal to
    // the stored login delegate.
    const auto* facadeAsLoginDelegate = static_cast<const ZodoruzLoginDelegate*>(oldApi);
    if (const auto login = r.loginDelegate.lock(); !login || login.get() == facadeAsLoginDelegate)
        r.loginDelegate.reset();
}

void OpenApi::unRegisterAppSessionDelegate(const ZodoruzSessionDelegate* delegate)
{
    auto& r = openApiRegistry();
    if (const auto session = r.sessionDelegate.lock(); !session || session.get() == delegate)
        r.sessionDelegate.reset();
}

void OpenApi::clearParam()
{
    auto& r = openApiRegistry();
    r.facade.reset();
    r.loginDelegate.reset();
    r.sessionDelegate.reset();
}

void OpenApi::setZodoruzAuthorizeState(int state) { openApiRegistry().authorizeState = state; }

int OpenApi::zodoruzAuhorizeState() { return openApiRegistry().authorizeState; }

int OpenApi::kwVersion()
{
    // Six addresses are probed in descending version order; kwVersion below 2 blocks both login
    // and opening the KW app.
    return openApiProbe({ { "ktloginmkw2://orapp", 6 }, { "mkwopensdkapiV3://orapp", 5 }, { "mkwwpa://orapp", 4 },
        { "mkwopensdkapiV2://orapp", 3 }, { "mkwOpensdkSSoLogin://kwapp", 2 }, { "mkw://kwapp", 1 } });
}

int OpenApi::orchardVersion()
{
    // openOrchardWithCommandStr needs a result above 2, so only the three newest addresses enable
    // sending.
    return openApiProbe({ { "morchardopensdkapiV2://orapp", 5 }, { "morchardopensdkapi19://orapp", 4 },
        { "morchardopensdkapi://orapp", 3 }, { "morchardopensdk://orapp", 2 }, { "morchard://orapp", 1 } });
}

bool OpenApi::isOrchardInstalled()
{
    return openApiCanOpen("morchardopensdk://orapp") || openApiCanOpen("morchardopensdkapi://orapp");
}

bool OpenApi::isSupportGeneralPastboard() { return openApiCanOpen("mkwopensdkapiV2://"); }

bool OpenApi::isOrchardSupportGeneralPastboard() { return openApiCanOpen("morchardopensdkapiV2://"); }

// Asks only whether the platform can open the URL, without matching the callback scheme.
bool OpenApi::canParseURL(const std::shared_ptr<platform::NSURL>& url)
{
    const auto application = platform::UIApplication::sharedApplication();
    return url && application && application->canOpenURL(url);
}

bool OpenApi::authorizeWithPermission(const std::vector<std::string>& permissions,
    const std::weak_ptr<ZodoruzLoginDelegate>& delegate, int firstCall)
{
    if (kwVersion() < 2)
        return false;
    // From system version 7.0 up, a client without general pasteboard support is refused before
    // the facade is consulted.
    if (TcApiTool::systemVersion() >= 7.0F && !isSupportGeneralPastboard())
        return false;
    const auto facade = openApiRegistry().facade.lock();
    const auto displayName = TcApiTool::getAppDisplayName();
    // Both the app id and the display name must be present and non-empty, since they go into the
    // request.
    if (!facade || !facade->appId() || facade->appId()->empty() || !displayName || displayName->empty())
        return false;
    std::string scope;
    // Permissions are joined with commas: {"a", "b"} gives "a,b", and an empty list gives an empty
    // scope.
    for (const auto& permission : permissions)
        scope += (scope.empty() ? "" : ",") + permission;
    nlohmann::json request = { { "scope", scope }, { "app_id", *facade->appId() }, { "client_id", *facade->appId() },
        { "app_name", *displayName }, { "response_type", "token" } };
    const auto sdkInfo = TcApiTool::SDKInfo();
    for (const auto& [key, value] : sdkInfo.items())
        request[key] = value;
    // Any firstCall other than 1 refuses without opening anything.
    if (firstCall != 1 || !openKWWithCommand(0, std::nullopt, request))
        return false;
    // The login delegate is replaced only after the KW app has been opened, so a refused attempt
    // keeps the previous one.
    openApiRegistry().loginDelegate = delegate;
    return true;
}

bool OpenApi::openKWWithCommand(int command, const std::optional<std::string>&, const nlohmann::json& data)
{
    const auto& scheme = openApiRegistry().callbackScheme;
    // Only command 0 (login) goes to the KW app, and only once the callback scheme is registered
    // with the app.
    if (kwVersion() < 2 || command != 0 || !TcApiTool::isRegistSchemeInfoPlistFile(scheme))
        return false;
    const bool general = isSupportGeneralPastboard();
    const auto board = general ? saveDictionaryByGeneralPastboard(data) : saveDictionary(data, nullptr);
    if (!board)
        return false;
    return openApiOpenEscaped(std::string("mkwOpensdkSSoLogin://SSoLogin/") + scheme + "/" + *board
        + (general ? "?generalpastboard=1" : "?generalpastboard=0"));
}

bool OpenApi::openOrchardWithCommand(unsigned command, const std::optional<std::string>& pasteBoardName,
    const nlohmann::json& data)
{
    return openOrchardWithCommandStr(std::to_string(command), pasteBoardName, data);
}

bool OpenApi::openOrchardWithCommandStr(const std::string& command, const std::optional<std::string>&,
    const nlohmann::json& data)
{
    const auto& scheme = openApiRegistry().callbackScheme;
    if (orchardVersion() <= 2 || !TcApiTool::isRegistSchemeInfoPlistFile(scheme))
        return false;
    const bool general = isOrchardSupportGeneralPastboard();
    const auto board = general ? saveDictionaryByGeneralPastboard(data) : saveDictionary(data, nullptr);
    if (!board)
        return false;
    // The command becomes the last path segment; processMessage reads it back as components[2] of
    // the answer.
    return openApiOpenEscaped(std::string("morchardopensdkapi://orapp/") + scheme + "/" + *board + "/" + command
        + (general ? "?generalpastboard=1" : "?generalpastboard=0"));
}

bool OpenApi::sendCommandToOrchard(const std::string& command, const nlohmann::json& params)
{
    return openOrchardWithCommandStr(command, std::nullopt, params);
}

bool OpenApi::shareWithOrchardWithData(const nlohmann::json& data)
{
    return openOrchardWithCommand(1, std::nullopt, data);
}

std::optional<std::string> OpenApi::saveDictionary(const nlohmann::json& dictionary,
    const std::shared_ptr<platform::UIPasteboard>& pasteBoard)
{
    auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(dictionary);
    if (!bytes.hasValue())
        return std::nullopt;
    // A null pasteBoard argument gets a fresh uniquely named board, whose name is both recorded
    // and returned.
    const auto board = pasteBoard ? pasteBoard : platform::UIPasteboard::pasteboardWithUniqueName();
    if (!board)
        return std::nullopt;
    board->setData(bytes.value(), kOrappDataType);
    openApiRegistry().lastPasteboardName = board->name();
    return board->name();
}

std::optional<std::string> OpenApi::saveDictionaryByGeneralPastboard(const nlohmann::json& dictionary)
{
    auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(dictionary);
    const auto board = platform::UIPasteboard::generalPasteboard();
    if (!bytes.hasValue() || !board)
        return std::nullopt;
    // The type is fixed per callback scheme, so each save replaces the previous item of that type.
    const auto type = getGeneralPastboardNameKey();
    board->setData(bytes.value(), type);
    openApiRegistry().lastPasteboardName = type;
    return type;
}

std::string OpenApi::getGeneralPastboardNameKey() { return "com.zodoruz." + openApiRegistry().callbackScheme; }

std::optional<nlohmann::json> OpenApi::getDictionaryFromPasteBoard(const std::optional<std::string>& name)
{
    if (!name)
        return std::nullopt;
    const auto board = platform::UIPasteboard::pasteboardWithName(*name, false);
    if (!board)
        return std::nullopt;
    // The board is looked up without being created; a missing board, a missing item, or content
    // that is not a plain dictionary gives nothing.
    return openApiDictionaryFromArchive(board->dataForPasteboardType(kOrappDataType));
}

std::optional<nlohmann::json> OpenApi::getDictionaryFromGeneralPasteBoard(const std::optional<std::string>& type)
{
    const auto board = platform::UIPasteboard::generalPasteboard();
    if (!type || !board)
        return std::nullopt;
    const auto bytes = board->dataForPasteboardType(*type);
    if (!bytes)
        return std::nullopt;
    // The item is read once: clear it whatever it held.
    board->setData(std::string(), *type);
    return openApiDictionaryFromArchive(bytes);
}

nlohmann::json OpenApi::dictionaryByParseUrlFromSeparator(const std::optional<std::string>& text,
    const std::string& separator)
{
    auto parameters = nlohmann::json::object();
    if (!text || separator.empty())
        return parameters;
    const auto at = text->find(separator);
    if (at == std::string::npos)
        return parameters;
    // Only the text after the first separator is parsed: for "x?a=1&b&c=2=3&=4", only a=1
    // survives, because pieces without "=", with a leading "=" or with a second "=" are skipped.
    const std::string query = text->substr(at + separator.size());
    std::size_t start = 0;
    while (start <= query.size()) {
        auto end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string piece = query.substr(start, end - start);
        start = end + 1;
        const auto equals = piece.find('=');
        if (equals == std::string::npos || equals == 0 || piece.find('=', equals + 1) != std::string::npos)
            continue;
        // A broken escape would be a nil key or value: the piece is skipped.
        const auto key = platform::NSString::stringByReplacingPercentEscapesUsingEncoding(piece.substr(0, equals));
        const auto value = platform::NSString::stringByReplacingPercentEscapesUsingEncoding(piece.substr(equals + 1));
        if (key && value)
            parameters[*key] = *value;
    }
    return parameters;
}

bool OpenApi::handleOpenURL(const std::shared_ptr<platform::NSURL>& url)
{
    if (!url)
        return false;
    const auto delegate = openApiRegistry().sessionDelegate.lock();
    // The channel is asked first, then answer URLs, and the facade's own handling comes last.
    if (OpenApiChannel::canOpenURL(url, delegate))
        return OpenApiChannel::handleOpenURL(url, delegate);
    if (openApiIsAnswerURL(*url))
        return processMessage(url);
    if (const auto facade = openApiRegistry().facade.lock())
        return facade->handleOpenURL(url);
    return false;
}

// Unlike handleOpenURL, the channel is not consulted here.
bool OpenApi::canHandleOpenURL(const std::shared_ptr<platform::NSURL>& url)
{
    if (!url)
        return false;
    if (openApiIsAnswerURL(*url))
        return true;
    if (const auto facade = openApiRegistry().facade.lock())
        return facade->oldCanhandleOpenURL(url);
    return false;
}

bool OpenApi::processMessage(const std::shared_ptr<platform::NSURL>& url)
{
    if (!url || !openApiIsCallbackScheme(*url))
        return false;
    const auto components = openApiPathComponents(url->path());
    // Anything other than "/", a board segment and a command segment goes to the facade.
    if (components.size() != 3) {
        if (const auto facade = openApiRegistry().facade.lock())
            return facade->handleOpenURL(url);
        return false;
    }
    const std::string command = components[2];
    // A command is numeric only when it prints back identically, so "07" and "+1" are treated as
    // names, not numbers.
    const bool numeric = std::to_string(platform::NSString::intValue(command)) == command;
    const int number = numeric ? platform::NSString::intValue(command) : 0;

    const auto parameters = dictionaryByParseUrlFromSeparator(url->absoluteString(), "?");
    auto& r = openApiRegistry();
    if (!r.lastPasteboardName)
        r.lastPasteboardName = getGeneralPastboardNameKey();
    // Any flag other than "1", including a missing one, selects the named board.
    const bool general = parameters.value("generalpastboard", "") == "1";
    std::optional<nlohmann::json> answer;
    if (general) {
        answer = getDictionaryFromGeneralPasteBoard(r.lastPasteboardName);
    } else {
        answer = getDictionaryFromPasteBoard(r.lastPasteboardName);
        // A login answer carries the token: once read, its board goes.
        if (numeric && number == 0 && answer)
            platform::UIPasteboard::removePasteboardWithName(*r.lastPasteboardName);
        // A missing answer on a named board turns into a cancel, so the login delegate still hears
        // back; on the general board it stays absent, and the login is dropped silently.
        if (!answer)
            answer = nlohmann::json { { "user_cancelled", "YES" } };
    }

    if (numeric) {
        // Command 1 answers a shared story; numbers other than 0 and 1 are accepted and ignored.
        if (number == 1)
            openApiDeliverCommandResponse(openApiResponseOf(answer), "sendStoryResponse:", "SendStory");
        else if (number == 0)
            return openApiProcessLoginAnswer(std::move(answer));
        return true;
    }
    if (!command.empty())
        openApiDeliverCommandResponse(openApiResponseOf(answer), openApiResponseSelector(command), command);
    return true;
}

bool OpenApi::openOrchard()
{
    if (!isOrchardInstalled())
        return false;
    const std::string address = "morchardopensdk://orapp/" + openApiRegistry().callbackScheme + "/";
    // The address carries the callback scheme and is checked again before opening, because
    // isOrchardInstalled probes other addresses.
    if (!openApiCanOpen(address))
        return false;
    return platform::UIApplication::sharedApplication()->openURL(platform::NSURL::URLWithString(address));
}

std::string OpenApi::callbackScheme() { return openApiRegistry().callbackScheme; }

std::optional<std::string> OpenApi::lastPasteboardName() { return openApiRegistry().lastPasteboardName; }

std::shared_ptr<ZodoruzOAuth> OpenApi::registeredFacade() { return openApiRegistry().facade.lock(); }

std::shared_ptr<ZodoruzLoginDelegate> OpenApi::loginDelegate() { return openApiRegistry().loginDelegate.lock(); }

std::shared_ptr<ZodoruzSessionDelegate> OpenApi::sessionDelegate() { return openApiRegistry().sessionDelegate.lock(); }
