#include "platform/device/SSKeychain.h"

#include "platform/device/SecItem.h"
#include "platform/foundation/Utf8.h"

namespace platform {

namespace {

NSError keychainError(OSStatus status)
{
    return NSError::errorWithDomain(SSKeychainErrorDomain, status,
        { { NSLocalizedDescriptionKey, SecCopyErrorMessageString(status) } });
}

Result<void> statusResult(OSStatus status)
{
    if (status == errSecSuccess)
        return Result<void>::success();
    return keychainError(status);
}

bool argumentsAreValid(const std::string& serviceName, const std::string& account)
{
    return !serviceName.empty() && !account.empty();
}

std::optional<std::vector<nlohmann::json>> accountsMatching(const SecItemQuery& query)
{
    std::vector<SecGenericPassword> items;
    if (SecItemCopyMatching(query, &items) != errSecSuccess)
        return std::nullopt;
    std::vector<nlohmann::json> accounts;
    for (const auto& item : items)
        accounts.push_back({ { kSSKeychainAccountKey, item.account }, { kSSKeychainWhereKey, item.service },
            { kSSKeychainLabelKey, item.label }, { kSSKeychainCreatedAtKey, item.creationDate },
            { kSSKeychainLastModifiedKey, item.modificationDate } });
    return accounts;
}

} // namespace

std::optional<std::string> SSKeychain::passwordForService(const std::string& serviceName, const std::string& account)
{
    Result<std::string> password = passwordForServiceAccountError(serviceName, account);
    if (password.hasError())
        return std::nullopt;
    return std::move(password).value();
}

Result<std::string> SSKeychain::passwordForServiceAccountError(const std::string& serviceName,
    const std::string& account)
{
    Result<std::string> data = passwordDataForServiceAccountError(serviceName, account);
    if (data.hasError())
        return data.error();
    if (!detail::isValidUtf8(data.value()))
        return keychainError(errSecDecode);
    return data;
}

std::optional<std::string> SSKeychain::passwordDataForService(const std::string& serviceName,
    const std::string& account)
{
    Result<std::string> data = passwordDataForServiceAccountError(serviceName, account);
    if (data.hasError())
        return std::nullopt;
    return std::move(data).value();
}

Result<std::string> SSKeychain::passwordDataForServiceAccountError(const std::string& serviceName,
    const std::string& account)
{
    if (!argumentsAreValid(serviceName, account))
        return keychainError(errSecParam);
    std::vector<SecGenericPassword> items;
    OSStatus status = SecItemCopyMatching({ serviceName, account, SecMatchLimit::One }, &items);
    if (status != errSecSuccess)
        return keychainError(status);
    return items.front().data;
}

bool SSKeychain::deletePasswordForService(const std::string& serviceName, const std::string& account)
{
    return deletePasswordForServiceAccountError(serviceName, account).hasValue();
}

Result<void> SSKeychain::deletePasswordForServiceAccountError(const std::string& serviceName,
    const std::string& account)
{
    if (!argumentsAreValid(serviceName, account))
        return keychainError(errSecParam);
    return statusResult(SecItemDelete({ serviceName, account, SecMatchLimit::All }));
}

bool SSKeychain::setPassword(const std::string& password, const std::string& serviceName, const std::string& account)
{
    return setPasswordDataForServiceAccountError(password, serviceName, account).hasValue();
}

Result<void> SSKeychain::setPasswordForServiceAccountError(const std::string& password, const std::string& serviceName,
    const std::string& account)
{
    return setPasswordDataForServiceAccountError(password, serviceName, account);
}

bool SSKeychain::setPasswordData(const std::string& password, const std::string& serviceName,
    const std::string& account)
{
    return setPasswordDataForServiceAccountError(password, serviceName, account).hasValue();
}

Result<void> SSKeychain::setPasswordDataForServiceAccountError(const std::string& password,
    const std::string& serviceName, const std::string& account)
{
    if (!argumentsAreValid(serviceName, account))
        return keychainError(errSecParam);
    SecGenericPassword item;
    item.service = serviceName;
    item.account = account;
    item.data = password;
    OSStatus status = SecItemAdd(item);
    // Another writer may have added the item since; the update then replaces its value.
    if (status == errSecDuplicateItem)
        status = SecItemUpdate({ serviceName, account, SecMatchLimit::All }, password);
    return statusResult(status);
}

std::optional<std::vector<nlohmann::json>> SSKeychain::accountsForService(const std::string& serviceName)
{
    return accountsMatching({ serviceName, std::nullopt, SecMatchLimit::All });
}

std::optional<std::vector<nlohmann::json>> SSKeychain::allAccounts()
{
    return accountsMatching({ std::nullopt, std::nullopt, SecMatchLimit::All });
}

} // namespace platform
