#include "platform/device/Keychain.h"

#include <algorithm>

#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/detail/DeviceFiles.h"
#include "platform/dispatch/RunLoop.h"

namespace platform {

namespace {

bool matches(const SecGenericPassword& item, const SecItemQuery& query)
{
    return (!query.service || item.service == *query.service) && (!query.account || item.account == *query.account);
}

nlohmann::json encodeItem(const SecGenericPassword& item)
{
    return { { "svce", item.service }, { "acct", item.account }, { "labl", item.label },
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
    if (!service || !account || !label)
        return std::nullopt;
    SecGenericPassword item;
    item.service = std::move(*service);
    item.account = std::move(*account);
    item.label = std::move(*label);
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

} // namespace

std::shared_ptr<Keychain> Keychain::create(std::filesystem::path directory)
{
    return std::shared_ptr<Keychain>(new Keychain(std::move(directory)));
}

std::filesystem::path Keychain::itemsFile() const { return directory_ / "generic-passwords.plist"; }

OSStatus Keychain::load(std::vector<SecGenericPassword>& items) const
{
    items.clear();
    Result<std::optional<std::string>> bytes = detail::readFileIfPresent(itemsFile());
    if (bytes.hasError())
        return errSecIO;
    if (!bytes.value())
        return errSecSuccess;
    Result<nlohmann::json> plist = NSPropertyListSerialization::propertyListWithData(*bytes.value());
    if (!plist.hasValue() || !plist.value().is_array())
        return errSecDecode;
    for (const auto& entry : plist.value()) {
        std::optional<SecGenericPassword> item = decodeItem(entry);
        if (!item) {
            items.clear();
            return errSecDecode;
        }
        items.push_back(std::move(*item));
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
    if (detail::writeFileAtomically(itemsFile(), bytes.value()).hasError())
        return errSecIO;
    return errSecSuccess;
}

OSStatus Keychain::modify(const std::function<OSStatus(std::vector<SecGenericPassword>&)>& change)
{
    if (detail::createDirectories(directory_).hasError())
        return errSecIO;
    Result<detail::FileLock> lock = detail::FileLock::acquire(directory_ / ".lock");
    if (lock.hasError())
        return errSecIO;
    std::vector<SecGenericPassword> items;
    if (OSStatus status = load(items); status != errSecSuccess)
        return status;
    if (OSStatus status = change(items); status != errSecSuccess)
        return status;
    return store(items);
}

OSStatus Keychain::add(const SecGenericPassword& item)
{
    return modify([&](std::vector<SecGenericPassword>& items) {
        SecItemQuery key { item.service, item.account };
        for (const auto& existing : items)
            if (matches(existing, key))
                return errSecDuplicateItem;
        SecGenericPassword added = item;
        added.creationDate = added.modificationDate = RunLoop::main().now();
        items.push_back(std::move(added));
        return errSecSuccess;
    });
}

OSStatus Keychain::copyMatching(const SecItemQuery& query, std::vector<SecGenericPassword>* result) const
{
    std::vector<SecGenericPassword> items;
    if (OSStatus status = load(items); status != errSecSuccess)
        return status;
    std::vector<SecGenericPassword> found;
    for (auto& item : items) {
        if (!matches(item, query))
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

OSStatus Keychain::update(const SecItemQuery& query, const std::string& data)
{
    return modify([&](std::vector<SecGenericPassword>& items) {
        bool any = false;
        double now = RunLoop::main().now();
        for (auto& item : items) {
            if (!matches(item, query))
                continue;
            item.data = data;
            item.modificationDate = now;
            any = true;
        }
        return any ? errSecSuccess : errSecItemNotFound;
    });
}

OSStatus Keychain::remove(const SecItemQuery& query)
{
    return modify([&](std::vector<SecGenericPassword>& items) {
        auto kept = std::remove_if(items.begin(), items.end(), [&](const auto& item) { return matches(item, query); });
        if (kept == items.end())
            return errSecItemNotFound;
        items.erase(kept, items.end());
        return errSecSuccess;
    });
}

} // namespace platform
