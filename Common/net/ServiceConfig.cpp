/*
 * Builds the service configuration from compiled-in defaults and three override layers applied in
 * turn, so later layers win: the device directory's configuration file, the file named by
 * FIELDLARK_CONFIG, then environment variables for each role, the push address and the credit and
 * wallet pages. Every value passes a setter that checks it and keeps the old value on refusal,
 * with a log line in place of a failure. current() snapshots all sources as text and rebuilds
 * under a mutex only when the snapshot differs from the one it last built from.
 */
#include "Common/net/ServiceConfig.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/device/Device.h"
#include "platform/foundation/NSLog.h"
#include "platform/net/NSURL.h"

namespace {

// Ties a role to its key in a file's "hosts" object and to its environment variable; the order of
// kRoles also fixes where that variable's value sits in Sources::environmentValues.
struct RoleSource {
    ServiceConfig::Role role;
    const char* key;
    const char* environment;
};

constexpr RoleSource kRoles[] = {
    { ServiceConfig::Role::Delivery, "delivery", "FIELDLARK_DELIVERY_URL" },
    { ServiceConfig::Role::Gateway, "gateway", "FIELDLARK_GATEWAY_URL" },
    { ServiceConfig::Role::FieldTools, "fieldTools", "FIELDLARK_FIELD_TOOLS_URL" },
    { ServiceConfig::Role::FieldToolsDevelop, "fieldToolsDevelop", "FIELDLARK_FIELD_TOOLS_DEVELOP_URL" },
    { ServiceConfig::Role::Update, "update", "FIELDLARK_UPDATE_URL" },
    { ServiceConfig::Role::UpdateManifest, "updateManifest", "FIELDLARK_UPDATE_MANIFEST_URL" },
    { ServiceConfig::Role::Promotion, "promotion", "FIELDLARK_PROMOTION_URL" },
    { ServiceConfig::Role::Recharge, "recharge", "FIELDLARK_RECHARGE_URL" },
    { ServiceConfig::Role::UserCenter, "userCenter", "FIELDLARK_USER_CENTER_URL" },
    { ServiceConfig::Role::AffiliateClick, "affiliateClick", "FIELDLARK_AFFILIATE_CLICK_URL" },
    { ServiceConfig::Role::ItemPage, "itemPage", "FIELDLARK_ITEM_PAGE_URL" },
    { ServiceConfig::Role::Order, "order", "FIELDLARK_ORDER_URL" },
};

// The same pairing for the pages that setPageURL accepts; the other pages follow their sites' base
// URLs and have no source here.
struct PageSource {
    ServiceConfig::Page page;
    const char* key;
    const char* environment;
};

// The pages configured as whole addresses.
constexpr PageSource kPages[] = {
    { ServiceConfig::Page::Credit, "credit", "FIELDLARK_CREDIT_PAGE_URL" },
    { ServiceConfig::Page::Wallet, "wallet", "FIELDLARK_WALLET_PAGE_URL" },
};

// An unset variable and one set to empty text both count as absent, so FIELDLARK_DELIVERY_URL=
// leaves the delivery address as it was.
std::optional<std::string> environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return std::nullopt;
    return std::string(value);
}

// Answers nothing for an empty path (no current device) or for anything that is not a regular
// file; the error_code overload keeps a failing status check from throwing.
std::optional<std::string> readFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A missing file is no override; a broken one is logged and skipped.
std::optional<nlohmann::json> parseConfiguration(const std::optional<std::string>& text, const std::string& source)
{
    if (!text)
        return std::nullopt;
    // Parsing without exceptions marks bad text as discarded; valid JSON that is not an object,
    // such as an array, is refused as well.
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        platform::NSLog("ServiceConfig: %@ is not a JSON object; ignored", source);
        return std::nullopt;
    }
    return parsed;
}

// What `current` was built from; any change builds it again. The files are compared by their
// contents, since two writes within one tick of the file system's clock share a time stamp.
struct Sources {
    std::filesystem::path deviceFile;
    std::optional<std::string> deviceText;
    std::optional<std::string> environmentFile;
    std::optional<std::string> environmentText;
    // Fifteen slots in the order current() indexes them: the twelve role variables at 0 to 11,
    // FIELDLARK_PUSH_HOST at 12, then the credit and wallet page variables at 13 and 14.
    std::vector<std::optional<std::string>> environmentValues;
    bool operator==(const Sources&) const = default;
};

Sources currentSources()
{
    Sources sources;
    if (auto device = platform::Device::current())
        sources.deviceFile = device->directory() / ServiceConfig::configFileName;
    sources.deviceText = readFile(sources.deviceFile);
    sources.environmentFile = environment("FIELDLARK_CONFIG");
    if (sources.environmentFile)
        sources.environmentText = readFile(*sources.environmentFile);
    for (const auto& source : kRoles)
        sources.environmentValues.push_back(environment(source.environment));
    sources.environmentValues.push_back(environment("FIELDLARK_PUSH_HOST"));
    for (const auto& source : kPages)
        sources.environmentValues.push_back(environment(source.environment));
    return sources;
}

} // namespace

ServiceConfig::ServiceConfig()
    : delivery_("http://delivery.fieldlark.test")
    , gateway_("http://gateway.fieldlark.test")
    , fieldTools_("http://fieldtools.fieldlark.test")
    , fieldToolsDevelop_("http://fieldtools-develop.fieldlark.test")
    , update_("http://update.fieldlark.test")
    , updateManifest_("https://update.fieldlark.test")
    , promotion_("http://promotion.fieldlark.test")
    , recharge_("http://recharge.fieldlark.test")
    , userCenter_("http://user.fieldlark.test")
    , affiliateClick_("http://union.fieldlark.test")
    , itemPage_("http://item.fieldlark.test")
    , order_("http://order.fieldlark.test")
    , creditPage_("http://rural.fieldlark.test/credit?from=fieldlark")
    , walletPage_("http://finance.fieldlark.test/wallet")
    , pushHost_("push.fieldlark.test")
{
}

ServiceConfig ServiceConfig::defaults() { return ServiceConfig(); }

ServiceConfig ServiceConfig::current()
{
    static std::mutex mutex;
    // Starts empty, so the first call never matches and always builds.
    static std::optional<Sources> cachedSources;
    static ServiceConfig cached;

    // Read outside the lock so slow file reads do not hold other callers; only the comparison and
    // the rebuild are serialised.
    auto sources = currentSources();
    std::lock_guard lock(mutex);
    if (cachedSources == sources)
        return cached;

    // Each layer is applied over the previous one on a fresh default instance, so a value removed
    // from a file falls back to the compiled-in one.
    ServiceConfig config;
    if (auto file = parseConfiguration(sources.deviceText, sources.deviceFile.string()))
        config.applyOverrides(*file, sources.deviceFile.string());
    if (sources.environmentFile)
        if (auto file = parseConfiguration(sources.environmentText, *sources.environmentFile))
            config.applyOverrides(*file, *sources.environmentFile);
    // Environment values go last and so beat both files; a refused value keeps whatever the files
    // or defaults set.
    for (std::size_t index = 0; index < std::size(kRoles); ++index)
        if (const auto& value = sources.environmentValues[index];
            value && !config.setBaseURL(kRoles[index].role, *value))
            platform::NSLog("ServiceConfig: %@ is not a service address; ignored",
                std::string(kRoles[index].environment));
    const std::size_t pushIndex = std::size(kRoles);
    if (const auto& value = sources.environmentValues[pushIndex]; value && !config.setPushAddress(*value))
        platform::NSLog("ServiceConfig: FIELDLARK_PUSH_HOST is not host:port; ignored");
    for (std::size_t index = 0; index < std::size(kPages); ++index)
        if (const auto& value = sources.environmentValues[pushIndex + 1 + index];
            value && !config.setPageURL(kPages[index].page, *value))
            platform::NSLog("ServiceConfig: %@ is not a usable page address; ignored",
                std::string(kPages[index].environment));

    // The snapshot is stored even when a source was broken, so its log lines repeat only after
    // some source changes again.
    cached = config;
    cachedSources = std::move(sources);
    return config;
}

const std::string& ServiceConfig::baseURL(Role role) const { return const_cast<ServiceConfig&>(*this).slot(role); }

std::string& ServiceConfig::slot(Role role)
{
    switch (role) {
    case Role::Delivery:
        return delivery_;
    case Role::Gateway:
        return gateway_;
    case Role::FieldTools:
        return fieldTools_;
    case Role::FieldToolsDevelop:
        return fieldToolsDevelop_;
    case Role::Update:
        return update_;
    case Role::UpdateManifest:
        return updateManifest_;
    case Role::Promotion:
        return promotion_;
    case Role::Recharge:
        return recharge_;
    case Role::UserCenter:
        return userCenter_;
    case Role::AffiliateClick:
        return affiliateClick_;
    case Role::ItemPage:
        return itemPage_;
    case Role::Order:
        return order_;
    }
    return delivery_;
}

std::string ServiceConfig::hostOf(Role role) const
{
    const std::string& url = baseURL(role);
    const std::size_t start = url.find("://");
    return start == std::string::npos ? url : url.substr(start + 3);
}

std::string ServiceConfig::pageURL(Page page) const
{
    switch (page) {
    case Page::Credit:
        return creditPage_;
    case Page::Wallet:
        return walletPage_;
    case Page::Download:
        return promotion_ + downloadPagePath;
    case Page::Recharge:
        return recharge_ + rechargePagePath;
    case Page::OrderList:
        return userCenter_ + orderListPagePath;
    }
    return {};
}

// Answers 0 for a non-object configuration, else counts the values taken from "hosts", "pages" and
// the developer switch; a missing section or key is silent, while a non-object section, a
// non-string value or one its setter refuses is logged and skipped.
int ServiceConfig::applyOverrides(const nlohmann::json& configuration, std::string_view source)
{
    if (!configuration.is_object())
        return 0;
    int taken = 0;
    // Reads one object of the configuration ("hosts", "pages"), each value through its setter.
    const auto section = [&](const char* name, auto&& takeAll) {
        if (!configuration.contains(name))
            return;
        const auto& values = configuration[name];
        if (!values.is_object()) {
            platform::NSLog("ServiceConfig: \"%@\" of %@ is not an object; ignored", std::string(name),
                std::string(source));
            return;
        }
        const auto take = [&](const char* key, auto&& set) {
            if (!values.contains(key))
                return;
            const auto& value = values[key];
            if (value.is_string() && set(value.template get<std::string>()))
                ++taken;
            else
                platform::NSLog("ServiceConfig: %@.%@ of %@ is not usable; ignored", std::string(name),
                    std::string(key), std::string(source));
        };
        takeAll(take);
    };
    section("hosts", [&](auto&& take) {
        for (const auto& role : kRoles)
            take(role.key, [&](const std::string& value) { return setBaseURL(role.role, value); });
        take("push", [&](const std::string& value) { return setPushAddress(value); });
    });
    section("pages", [&](auto&& take) {
        for (const auto& page : kPages)
            take(page.key, [&](const std::string& value) { return setPageURL(page.page, value); });
    });
    // A missing "developer" section is silent; a non-object section, or a switch present but not
    // boolean, is logged; an object without the switch leaves the setting unchanged.
    if (configuration.contains(developerSection)) {
        const auto& developer = configuration[developerSection];
        const auto* flag = developer.is_object() && developer.contains(deliveryAndPickupKey)
            ? &developer[deliveryAndPickupKey]
            : nullptr;
        if (flag && flag->is_boolean()) {
            deliveryAndPickup_ = flag->get<bool>();
            ++taken;
        } else if (!developer.is_object() || flag) {
            platform::NSLog("ServiceConfig: %@.%@ of %@ is not a boolean; ignored", std::string(developerSection),
                std::string(deliveryAndPickupKey), std::string(source));
        }
    }
    return taken;
}

bool ServiceConfig::setBaseURL(Role role, std::string_view url)
{
    // Refuses an unparsable address, a missing scheme or host, an empty host, or any query.
    auto parsed = platform::NSURL::URLWithString(url);
    if (!parsed || !parsed->scheme() || !parsed->host() || parsed->host()->empty() || parsed->query())
        return false;
    const std::string scheme = *parsed->scheme();
    if (scheme != "http" && scheme != "https")
        return false;
    const std::string path = parsed->path();
    if (!path.empty() && path != "/")
        return false;
    std::string value(url);
    while (!value.empty() && value.back() == '/')
        value.pop_back();
    slot(role) = std::move(value);
    return true;
}

bool ServiceConfig::setPageURL(Page page, std::string_view url)
{
    if (page != Page::Credit && page != Page::Wallet)
        return false;
    auto parsed = platform::NSURL::URLWithString(url);
    if (!parsed || !parsed->scheme() || !parsed->host() || parsed->host()->empty())
        return false;
    const std::string scheme = *parsed->scheme();
    if (scheme != "http" && scheme != "https")
        return false;
    // The jump key is appended to the credit page as "&kpmpkey=...".
    if (page == Page::Credit && (!parsed->query() || parsed->query()->empty()))
        return false;
    (page == Page::Credit ? creditPage_ : walletPage_) = std::string(url);
    return true;
}

bool ServiceConfig::setPushAddress(std::string_view hostAndPort)
{
    // The last colon splits host from port, so a host holding colons keeps them all; a colon first
    // or last leaves no host or no port and is refused.
    const auto colon = hostAndPort.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == hostAndPort.size())
        return false;
    const auto portText = hostAndPort.substr(colon + 1);
    if (portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    const long port = std::stol(std::string(portText));
    if (port < 1 || port > 65535)
        return false;
    pushHost_ = std::string(hostAndPort.substr(0, colon));
    pushPort_ = static_cast<uint16_t>(port);
    return true;
}

// Answers a role's file key from kRoles, or an empty view for a role missing from that table.
std::string_view ServiceConfig::roleName(Role role)
{
    for (const auto& source : kRoles)
        if (source.role == role)
            return source.key;
    return {};
}
