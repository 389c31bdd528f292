#include "platform/device/Keychain.h"

#include <algorithm>
#include <array>

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/detail/DeviceFiles.h"
#include "platform/dispatch/RunLoop.h"

namespace platform {

namespace {

constexpr std::string_view kSealedMagic { "FLKC\x01", 5 };
constexpr std::size_t kKeychainKeyBytes = 32;
constexpr std::size_t kKeychainNonceBytes = 12;
constexpr std::size_t kKeychainTagBytes = 16;

bool isOfAccess(const SecGenericPassword& item, const KeychainAccess& access)
{
    return std::find(access.groups.begin(), access.groups.end(), item.accessGroup) != access.groups.end();
}

bool holdsGroup(const KeychainAccess& access, const std::optional<std::string>& group)
{
    return !group || std::find(access.groups.begin(), access.groups.end(), *group) != access.groups.end();
}

bool matches(const SecGenericPassword& item, const SecItemQuery& query, const KeychainAccess& access)
{
    return isOfAccess(item, access) && (!query.accessGroup || item.accessGroup == *query.accessGroup)
        && (!query.service || item.service == *query.service) && (!query.account || item.account == *query.account);
}

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// magic, nonce, AES-256-GCM of `plain` (the magic authenticated with it), tag.
std::optional<std::string> sealKeychainBytes(const std::string& key, std::string_view plain)
{
    std::array<unsigned char, kKeychainNonceBytes> nonce {};
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    int moved = 0;
    if (key.size() != kKeychainKeyBytes || RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1 || !context
        || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1
        || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, keyBytes, nonce.data()) != 1
        || EVP_EncryptUpdate(context.get(), nullptr, &moved,
               reinterpret_cast<const unsigned char*>(kSealedMagic.data()), static_cast<int>(kSealedMagic.size()))
            != 1)
        return std::nullopt;
    std::string sealed(kSealedMagic);
    sealed.append(reinterpret_cast<const char*>(nonce.data()), nonce.size());
    const std::size_t textAt = sealed.size();
    sealed.resize(textAt + plain.size() + kKeychainTagBytes);
    auto* out = reinterpret_cast<unsigned char*>(sealed.data() + textAt);
    int written = 0;
    int finished = 0;
    if (EVP_EncryptUpdate(context.get(), out, &written, reinterpret_cast<const unsigned char*>(plain.data()),
            static_cast<int>(plain.size()))
            != 1
        || EVP_EncryptFinal_ex(context.get(), out + written, &finished) != 1
        || static_cast<std::size_t>(written + finished) != plain.size()
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kKeychainTagBytes),
               out + plain.size())
            != 1)
        return std::nullopt;
    return sealed;
}

// Nothing for bytes that were not sealed with this key, or were changed since.
std::optional<std::string> openKeychainBytes(const std::string& key, std::string_view sealed)
{
    const std::size_t overhead = kSealedMagic.size() + kKeychainNonceBytes + kKeychainTagBytes;
    if (key.size() != kKeychainKeyBytes || sealed.size() < overhead || !sealed.starts_with(kSealedMagic))
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data() + kSealedMagic.size());
    const std::string_view text = sealed.substr(kSealedMagic.size() + kKeychainNonceBytes, sealed.size() - overhead);
    std::string tag(sealed.substr(sealed.size() - kKeychainTagBytes));
    CipherContext context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int moved = 0;
    if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kKeychainNonceBytes), nullptr)
            != 1
        || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
               nonce)
            != 1
        || EVP_DecryptUpdate(context.get(), nullptr, &moved,
               reinterpret_cast<const unsigned char*>(kSealedMagic.data()), static_cast<int>(kSealedMagic.size()))
            != 1)
        return std::nullopt;
    std::string plain(text.size(), '\0');
    int written = 0;
    int finished = 0;
    if (EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &written,
            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()))
            != 1
        || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kKeychainTagBytes), tag.data())
            != 1
        || EVP_DecryptFinal_ex(context.get(), reinterpret_cast<unsigned char*>(plain.data()) + written, &finished) != 1)
        return std::nullopt;
    plain.resize(static_cast<std::size_t>(written + finished));
    return plain;
}

// Owner-only: the keychain's files hold every application's secrets.
void makeOwnerOnly(const std::filesystem::path& path, std::filesystem::perms perms)
{
    std::error_code ignored;
    std::filesystem::permissions(path, perms, std::filesystem::perm_options::replace, ignored);
}

nlohmann::json encodeItem(const SecGenericPassword& item)
{
    return { { "svce", item.service }, { "acct", item.account }, { "labl", item.label }, { "agrp", item.accessGroup },
        { "v_Data",
            nlohmann::json::binary(nlohmann::json::binary_t::container_type(item.data.begin(), item.data.end())) },
        { "cdat", item.creationDate }, { "mdat", item.modificationDate } };
}

std::optional<SecGenericPassword> decodeItem(const nlohmann::json& entry)
{
    if (!entry.is_object())
        return std::nullopt;
    auto text = [&](const char* key) -> std::optional<std::string> {
        if (!entry.contains(key))
            return std::string();
        if (!entry[key].is_string())
            return std::nullopt;
        return entry[key].get<std::string>();
    };
    auto number = [&](const char* key) {
        return entry.contains(key) && entry[key].is_number() ? entry[key].get<double>() : 0.0;
    };
    std::optional<std::string> service = text("svce");
    std::optional<std::string> account = text("acct");
    std::optional<std::string> label = text("labl");
    std::optional<std::string> group = text("agrp");
    if (!service || !account || !label || !group)
        return std::nullopt;
    SecGenericPassword item;
    item.service = std::move(*service);
    item.account = std::move(*account);
    item.label = std::move(*label);
    item.accessGroup = std::move(*group);
    if (entry.contains("v_Data")) {
        if (!entry["v_Data"].is_binary())
            return std::nullopt;
        const auto& bytes = entry["v_Data"].get_binary();
        item.data.assign(bytes.begin(), bytes.end());
    }
    item.creationDate = number("cdat");
    item.modificationDate = number("mdat");
    return item;
}

// The items of a property list as this keychain writes it; errSecDecode for anything else.
OSStatus decodeItems(const std::string& bytes, std::vector<SecGenericPassword>& items)
{
    Result<nlohmann::json> plist = NSPropertyListSerialization::propertyListWithData(bytes);
    if (!plist.hasValue() || !plist.value().is_array())
        return errSecDecode;
    for (const auto& entry : plist.value()) {
        std::optional<SecGenericPassword> item = decodeItem(entry);
        if (!item)
            return errSecDecode;
        items.push_back(std::move(*item));
    }
    return errSecSuccess;
}

} // namespace

std::shared_ptr<Keychain> Keychain::create(std::filesystem::path directory)
{
    return std::shared_ptr<Keychain>(new Keychain(std::move(directory)));
}

std::filesystem::path Keychain::itemsFile() const { return directory_ / "generic-passwords.sealed"; }

std::filesystem::path Keychain::plainItemsFile() const { return directory_ / "generic-passwords.plist"; }

std::filesystem::path Keychain::keyFile() const { return directory_ / "device.key"; }

std::optional<std::string> Keychain::key(MakeKey make) const
{
    Result<std::optional<std::string>> stored = detail::readFileIfPresent(keyFile());
    if (stored.hasError())
        return std::nullopt;
    if (stored.value())
        return stored.value()->size() == kKeychainKeyBytes ? stored.value() : std::nullopt;
    if (make == MakeKey::No)
        return std::nullopt;
    std::string made(kKeychainKeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(made.data()), static_cast<int>(made.size())) != 1
        || detail::writeFileAtomically(keyFile(), made).hasError())
        return std::nullopt;
    makeOwnerOnly(keyFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return made;
}

OSStatus Keychain::load(std::vector<SecGenericPassword>& items, std::vector<SecGenericPassword>* plainItems) const
{
    items.clear();
    Result<std::optional<std::string>> sealed = detail::readFileIfPresent(itemsFile());
    if (sealed.hasError())
        return errSecIO;
    if (sealed.value()) {
        // A sealed file without its key, or changed, reads as damaged: left alone, never rewritten.
        const std::optional<std::string> deviceKey = key(MakeKey::No);
        const std::optional<std::string> plist
            = deviceKey ? openKeychainBytes(*deviceKey, *sealed.value()) : std::nullopt;
        if (!plist || decodeItems(*plist, items) != errSecSuccess) {
            items.clear();
            return errSecDecode;
        }
    }
    if (!plainItems)
        return errSecSuccess;
    plainItems->clear();
    Result<std::optional<std::string>> plain = detail::readFileIfPresent(plainItemsFile());
    if (plain.hasError())
        return errSecIO;
    if (plain.value() && decodeItems(*plain.value(), *plainItems) != errSecSuccess) {
        items.clear();
        plainItems->clear();
        return errSecDecode;
    }
    return errSecSuccess;
}

OSStatus Keychain::store(const std::vector<SecGenericPassword>& items)
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& item : items)
        list.push_back(encodeItem(item));
    Result<std::string> bytes
        = NSPropertyListSerialization::dataWithPropertyList(list, NSPropertyListBinaryFormat_v1_0);
    if (bytes.hasError())
        return errSecParam;
    const std::optional<std::string> deviceKey = key(MakeKey::Yes);
    if (!deviceKey)
        return errSecIO;
    const std::optional<std::string> sealed = sealKeychainBytes(*deviceKey, bytes.value());
    if (!sealed)
        return errSecAllocate;
    if (detail::writeFileAtomically(itemsFile(), *sealed).hasError())
        return errSecIO;
    makeOwnerOnly(itemsFile(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return errSecSuccess;
}

OSStatus Keychain::modify(const KeychainAccess& access,
    const std::function<OSStatus(std::vector<SecGenericPassword>&)>& change)
{
    if (detail::createDirectories(directory_).hasError())
        return errSecIO;
    makeOwnerOnly(directory_, std::filesystem::perms::owner_all);
    Result<detail::FileLock> lock = detail::FileLock::acquire(directory_ / ".lock");
    if (lock.hasError())
        return errSecIO;
    std::vector<SecGenericPassword> items;
    std::vector<SecGenericPassword> plainItems;
    if (OSStatus status = load(items, &plainItems); status != errSecSuccess)
        return status;
    std::error_code missing;
    const bool hadPlainFile = std::filesystem::exists(plainItemsFile(), missing);
    // The plain file's items were written before there were groups, by the applications of this
    // device: the one that reaches them first keeps them.
    for (SecGenericPassword& plain : plainItems) {
        plain.accessGroup = access.groups.front();
        const bool taken = std::any_of(items.begin(), items.end(), [&](const SecGenericPassword& item) {
            return item.service == plain.service && item.account == plain.account
                && item.accessGroup == plain.accessGroup;
        });
        if (!taken)
            items.push_back(std::move(plain));
    }
    const OSStatus changed = change(items);
    if (changed != errSecSuccess && !hadPlainFile)
        return changed;
    if (OSStatus status = store(items); status != errSecSuccess)
        return status;
    if (hadPlainFile) {
        std::error_code ignored;
        std::filesystem::remove(plainItemsFile(), ignored);
    }
    return changed;
}

OSStatus Keychain::add(const KeychainAccess& access, const SecGenericPassword& item)
{
    if (!item.accessGroup.empty() && !holdsGroup(access, item.accessGroup))
        return errSecMissingEntitlement;
    SecGenericPassword added = item;
    if (added.accessGroup.empty())
        added.accessGroup = access.groups.front();
    return modify(access, [&](std::vector<SecGenericPassword>& items) {
        SecItemQuery key { added.service, added.account, SecMatchLimit::One, added.accessGroup };
        for (const auto& existing : items)
            if (matches(existing, key, access))
                return errSecDuplicateItem;
        added.creationDate = added.modificationDate = RunLoop::main().now();
        items.push_back(added);
        return errSecSuccess;
    });
}

OSStatus Keychain::copyMatching(const KeychainAccess& access, const SecItemQuery& query,
    std::vector<SecGenericPassword>* result)
{
    if (!holdsGroup(access, query.accessGroup))
        return errSecMissingEntitlement;
    std::error_code missing;
    if (std::filesystem::exists(plainItemsFile(), missing)) {
        // Sealed at the first call that finds them.
        const OSStatus sealed = modify(access, [](std::vector<SecGenericPassword>&) { return errSecSuccess; });
        if (sealed != errSecSuccess)
            return sealed;
    }
    std::vector<SecGenericPassword> items;
    if (OSStatus status = load(items, nullptr); status != errSecSuccess)
        return status;
    std::vector<SecGenericPassword> found;
    for (auto& item : items) {
        if (!matches(item, query, access))
            continue;
        found.push_back(std::move(item));
        if (query.matchLimit == SecMatchLimit::One)
            break;
    }
    if (found.empty())
        return errSecItemNotFound;
    if (result)
        *result = std::move(found);
    return errSecSuccess;
}

OSStatus Keychain::update(const KeychainAccess& access, const SecItemQuery& query, const std::string& data)
{
    if (!holdsGroup(access, query.accessGroup))
        return errSecMissingEntitlement;
    return modify(access, [&](std::vector<SecGenericPassword>& items) {
        bool any = false;
        double now = RunLoop::main().now();
        for (auto& item : items) {
            if (!matches(item, query, access))
                continue;
            item.data = data;
            item.modificationDate = now;
            any = true;
        }
        return any ? errSecSuccess : errSecItemNotFound;
    });
}

OSStatus Keychain::remove(const KeychainAccess& access, const SecItemQuery& query)
{
    if (!holdsGroup(access, query.accessGroup))
        return errSecMissingEntitlement;
    return modify(access, [&](std::vector<SecGenericPassword>& items) {
        auto kept = std::remove_if(items.begin(), items.end(),
            [&](const auto& item) { return matches(item, query, access); });
        if (kept == items.end())
            return errSecItemNotFound;
        items.erase(kept, items.end());
        return errSecSuccess;
    });
}

} // namespace platform
