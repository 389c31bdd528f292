#pragma once

// The keychain wrapper of the open-source library the login library uses: generic passwords by
// service and account, as texts (UTF-8) or as bytes, in the current device's keychain. Setting a
// password replaces the stored one. The plain forms answer nothing or NO on any failure; the
// forms ending in "Error" say why, with an error of SSKeychainErrorDomain whose code is the
// keychain's status (errSecItemNotFound for a missing item, errSecParam for an empty service or
// account, errSecDecode for a stored value that is not UTF-8 text where text was asked).
//
//   SSKeychain::setPassword(pin, "com.QH.KPLoginService", "KPLoginPIN");
//   std::optional<std::string> pin = SSKeychain::passwordForService("com.QH.KPLoginService", "KPLoginPIN");

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Result.h"

namespace platform {

inline constexpr char SSKeychainErrorDomain[] = "SSKeychainErrorDomain";
// Keys of the dictionaries `accountsForService` answers.
inline constexpr char kSSKeychainAccountKey[] = "acct";
inline constexpr char kSSKeychainWhereKey[] = "svce";
inline constexpr char kSSKeychainLabelKey[] = "labl";
inline constexpr char kSSKeychainCreatedAtKey[] = "cdat";
inline constexpr char kSSKeychainLastModifiedKey[] = "mdat";

class SSKeychain {
public:
    static std::optional<std::string> passwordForService(const std::string& serviceName, const std::string& account);
    static Result<std::string> passwordForServiceAccountError(const std::string& serviceName,
        const std::string& account);
    static std::optional<std::string> passwordDataForService(const std::string& serviceName,
        const std::string& account);
    static Result<std::string> passwordDataForServiceAccountError(const std::string& serviceName,
        const std::string& account);

    static bool deletePasswordForService(const std::string& serviceName, const std::string& account);
    static Result<void> deletePasswordForServiceAccountError(const std::string& serviceName,
        const std::string& account);

    static bool setPassword(const std::string& password, const std::string& serviceName, const std::string& account);
    static Result<void> setPasswordForServiceAccountError(const std::string& password, const std::string& serviceName,
        const std::string& account);
    static bool setPasswordData(const std::string& password, const std::string& serviceName,
        const std::string& account);
    static Result<void> setPasswordDataForServiceAccountError(const std::string& password,
        const std::string& serviceName, const std::string& account);

    // One dictionary per item of the service (keys above; dates as seconds since 1970), in the
    // order the items were added; nothing when there is none or the keychain cannot be read.
    static std::optional<std::vector<nlohmann::json>> accountsForService(const std::string& serviceName);
    static std::optional<std::vector<nlohmann::json>> allAccounts();

    SSKeychain() = delete;
};

} // namespace platform
