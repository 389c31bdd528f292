#pragma once

// The keychain items of the login library: generic passwords (UTF-8 texts) under three services,
// reached through the platform's keychain wrapper (SSKeychain).
//
//   "com.QH.KPLoginService"        the stored login: account, password as sent, pin, A2 ticket
//                                  (Base64, flags 11), its creation time ("yyyy-MM-dd HH:mm:ss",
//                                  device time zone), lifetime and refresh age (decimal seconds)
//   "com.QH.KPLogin.NTKW.Service"  the Natter or KW token set of a social login
//   "com.QH.KPLogin.GUID"          the device GUID, 32 upper-case hexadecimal characters
//
// Saving writes only values that are present and non-empty (numbers: above 0) and never deletes,
// so a partial answer leaves the rest of the stored login as it was. Readers answer nothing (or 0)
// for a missing, empty or unreadable item. Keychain calls are safe from any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "login/codec/Forward.h"
#include "platform/foundation/NSDate.h"

class KPLoginSSKeychainHelper {
public:
    KPLoginSSKeychainHelper() = delete;

    static void saveAccount(const std::optional<std::string>& account, const std::optional<std::string>& password,
        const std::optional<std::string>& pin, const std::optional<KPLoginBytes>& a2,
        const std::optional<platform::NSDate>& a2CreateTime, int32_t a2ExpiredInterval, int32_t a2RefreshInterval);
    static void saveAccessToken(const std::optional<std::string>& accessToken, int32_t expireTime,
        const std::optional<std::string>& refreshToken, const std::optional<std::string>& openID,
        const std::optional<std::string>& scope);

    static std::optional<std::string> getAccount();
    static std::optional<std::string> getPassword();
    static std::optional<std::string> getPIN();
    static std::optional<KPLoginBytes> getA2();
    static std::optional<platform::NSDate> getA2CreateTime();
    static int32_t getA2ExpiredInterval();
    static int32_t getA2RefreshInterval();
    static std::optional<std::string> getAccessToken();
    static int32_t getExpireTime();
    static std::optional<std::string> getRefreshToken();
    static std::optional<std::string> getOpenID();
    static std::optional<std::string> getScope();
    // The stored GUID, made and stored first when there is none.
    static std::string getGUID();

    static bool removeAccount();
    static bool removePassword();
    static bool removePIN();
    static bool removeA2();
    static bool removeA2CreateTime();
    static bool removeA2ExpiredInterval();
    static bool removeA2RefreshInterval();
    static bool removeGUID();
    // Everything of the login but the account name; answers YES.
    static bool removeAllButAccount();
    // The whole login, account included; the GUID and the token set stay. Answers YES.
    static bool removeAll();
    // The five token items; answers YES.
    static bool removeAllNT();

    static constexpr char kLoginService[] = "com.QH.KPLoginService";
    static constexpr char kTokenService[] = "com.QH.KPLogin.NTKW.Service";
    static constexpr char kGUIDService[] = "com.QH.KPLogin.GUID";
    static constexpr char kAccountKey[] = "KPLoginAccount";
    static constexpr char kPasswordKey[] = "KPLoginPasswd";
    static constexpr char kPINKey[] = "KPLoginPIN";
    static constexpr char kA2Key[] = "KPLoginA2";
    static constexpr char kA2CreateTimeKey[] = "KPLoginA2CreateTime";
    static constexpr char kA2ExpiredTimeKey[] = "KPLoginA2ExpiredTime";
    static constexpr char kA2RefreshTimeKey[] = "KPLoginA2RefreshTime";
    static constexpr char kAccessTokenKey[] = "KPLoginNTKWAccessToken";
    static constexpr char kExpireTimeKey[] = "KPLoginNTKWExpireTime";
    static constexpr char kRefreshTokenKey[] = "KPLoginNTKWRefreshToken";
    static constexpr char kOpenIDKey[] = "KPLoginNTKWOpenID";
    static constexpr char kScopeKey[] = "KPLoginNTKWScope";
    static constexpr char kGUIDKey[] = "KPLoginGUID";
};
