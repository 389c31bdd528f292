#include "login/KPLoginSSKeychainHelper.h"

#include <cctype>
#include <charconv>

#include "login/KPLoginCustomInfoHelper.h"
#include "login/codec/KPLoginBase64.h"
#include "login/codec/KPLoginCryptHelper.h"
#include "platform/device/SSKeychain.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSUUID.h"

namespace {

using platform::SSKeychain;

void saveText(const std::optional<std::string>& value, const char* service, const char* key)
{
    if (value && !value->empty())
        SSKeychain::setPassword(*value, service, key);
}

void saveNumber(int64_t value, const char* service, const char* key)
{
    if (value > 0)
        SSKeychain::setPassword(std::to_string(value), service, key);
}

std::optional<std::string> readText(const char* service, const char* key)
{
    std::optional<std::string> value = SSKeychain::passwordForService(service, key);
    if (!value || value->empty())
        return std::nullopt;
    return value;
}

// The leading decimal integer of the text, as a number reader of texts takes it; 0 without one.
int32_t readNumber(const char* service, const char* key)
{
    const std::optional<std::string> text = readText(service, key);
    if (!text)
        return 0;
    size_t start = 0;
    while (start < text->size() && std::isspace(static_cast<unsigned char>((*text)[start])))
        ++start;
    int64_t value = 0;
    const char* first = text->data() + start;
    const char* last = text->data() + text->size();
    if (first < last && *first == '+')
        ++first;
    std::from_chars(first, last, value);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool removeItem(const char* service, const char* key) { return SSKeychain::deletePasswordForService(service, key); }

} // namespace

void KPLoginSSKeychainHelper::saveAccount(const std::optional<std::string>& account,
    const std::optional<std::string>& password, const std::optional<std::string>& pin,
    const std::optional<KPLoginBytes>& a2, const std::optional<platform::NSDate>& a2CreateTime,
    int32_t a2ExpiredInterval, int32_t a2RefreshInterval)
{
    saveText(account, kLoginService, kAccountKey);
    saveText(password, kLoginService, kPasswordKey);
    saveText(pin, kLoginService, kPINKey);
    if (a2 && !a2->empty())
        saveText(KPLoginBase64::base64StringFromData(*a2), kLoginService, kA2Key);
    if (a2CreateTime)
        saveText(KPLoginCustomInfoHelper::stringFromDate(a2CreateTime), kLoginService, kA2CreateTimeKey);
    // The lifetimes are unsigned on the keychain ("%u"): a negative value is not above 0.
    saveNumber(a2ExpiredInterval, kLoginService, kA2ExpiredTimeKey);
    saveNumber(a2RefreshInterval, kLoginService, kA2RefreshTimeKey);
}

void KPLoginSSKeychainHelper::saveAccessToken(const std::optional<std::string>& accessToken, int32_t expireTime,
    const std::optional<std::string>& refreshToken, const std::optional<std::string>& openID,
    const std::optional<std::string>& scope)
{
    saveText(accessToken, kTokenService, kAccessTokenKey);
    saveNumber(expireTime, kTokenService, kExpireTimeKey);
    saveText(refreshToken, kTokenService, kRefreshTokenKey);
    saveText(openID, kTokenService, kOpenIDKey);
    saveText(scope, kTokenService, kScopeKey);
}

std::optional<std::string> KPLoginSSKeychainHelper::getAccount() { return readText(kLoginService, kAccountKey); }
std::optional<std::string> KPLoginSSKeychainHelper::getPassword() { return readText(kLoginService, kPasswordKey); }
std::optional<std::string> KPLoginSSKeychainHelper::getPIN() { return readText(kLoginService, kPINKey); }

std::optional<KPLoginBytes> KPLoginSSKeychainHelper::getA2()
{
    const std::optional<std::string> text = readText(kLoginService, kA2Key);
    if (!text)
        return std::nullopt;
    KPLoginBytes bytes = KPLoginBase64::dataFromBase64String(*text);
    if (bytes.empty())
        return std::nullopt;
    return bytes;
}

std::optional<platform::NSDate> KPLoginSSKeychainHelper::getA2CreateTime()
{
    return KPLoginCustomInfoHelper::dateFromString(readText(kLoginService, kA2CreateTimeKey));
}

int32_t KPLoginSSKeychainHelper::getA2ExpiredInterval() { return readNumber(kLoginService, kA2ExpiredTimeKey); }
int32_t KPLoginSSKeychainHelper::getA2RefreshInterval() { return readNumber(kLoginService, kA2RefreshTimeKey); }
std::optional<std::string> KPLoginSSKeychainHelper::getAccessToken()
{
    return readText(kTokenService, kAccessTokenKey);
}
int32_t KPLoginSSKeychainHelper::getExpireTime() { return readNumber(kTokenService, kExpireTimeKey); }
std::optional<std::string> KPLoginSSKeychainHelper::getRefreshToken()
{
    return readText(kTokenService, kRefreshTokenKey);
}
std::optional<std::string> KPLoginSSKeychainHelper::getOpenID() { return readText(kTokenService, kOpenIDKey); }
std::optional<std::string> KPLoginSSKeychainHelper::getScope() { return readText(kTokenService, kScopeKey); }

std::string KPLoginSSKeychainHelper::getGUID()
{
    if (std::optional<std::string> stored = readText(kGUIDService, kGUIDKey))
        return *stored;
    std::string guid = platform::NSUUID::UUID().UUIDStringWithoutDashes();
    if (guid.empty()) {
        guid = KPLoginCryptHelper::md5(
            platform::NSString::stringWithFormat("%f", platform::NSDate::date().timeIntervalSince1970()));
        for (char& c : guid)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    SSKeychain::setPassword(guid, kGUIDService, kGUIDKey);
    return guid;
}

bool KPLoginSSKeychainHelper::removeAccount() { return removeItem(kLoginService, kAccountKey); }
bool KPLoginSSKeychainHelper::removePassword() { return removeItem(kLoginService, kPasswordKey); }
bool KPLoginSSKeychainHelper::removePIN() { return removeItem(kLoginService, kPINKey); }
bool KPLoginSSKeychainHelper::removeA2() { return removeItem(kLoginService, kA2Key); }
bool KPLoginSSKeychainHelper::removeA2CreateTime() { return removeItem(kLoginService, kA2CreateTimeKey); }
bool KPLoginSSKeychainHelper::removeA2ExpiredInterval() { return removeItem(kLoginService, kA2ExpiredTimeKey); }
bool KPLoginSSKeychainHelper::removeA2RefreshInterval() { return removeItem(kLoginService, kA2RefreshTimeKey); }
bool KPLoginSSKeychainHelper::removeGUID() { return removeItem(kGUIDService, kGUIDKey); }

bool KPLoginSSKeychainHelper::removeAllButAccount()
{
    removePassword();
    removePIN();
    removeA2();
    removeA2CreateTime();
    removeA2ExpiredInterval();
    removeA2RefreshInterval();
    return true;
}

bool KPLoginSSKeychainHelper::removeAll()
{
    removeAccount();
    return removeAllButAccount();
}

bool KPLoginSSKeychainHelper::removeAllNT()
{
    for (const char* key : { kAccessTokenKey, kExpireTimeKey, kRefreshTokenKey, kOpenIDKey, kScopeKey })
        removeItem(kTokenService, key);
    return true;
}
