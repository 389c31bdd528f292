/*
 * Serialises statistics events into the JSON text that the dispatcher and the store carry.
 * toJsonString gathers the keys common to events from STANTOConfig, the helper's environment and
 * the process-wide counter. It then calls the virtual encode so each type adds its own keys, and
 * writes the result with STANTOHelper::getJson. The counter lives in the process through
 * Process::shared and is atomic, so counting serialisations on different threads each get a
 * distinct idx. stantoPut leaves a key out for an absent value, and stantoPutNonEmpty does the
 * same for an empty string.
 */
#include "natter/stat/STANTOEvent.h"

#include <atomic>

#include "natter/stat/STANTOConfig.h"
#include "natter/stat/STANTODataConfigHolder.h"
#include "natter/stat/STANTOHelper.h"
#include "natter/stat/STANTOReachability.h"
#include "platform/dispatch/Process.h"
#include "platform/foundation/NSDate.h"

namespace {

struct STANTOEventCounter {
    // Starts at 1 and is raised before use, so the first counting serialisation in a process
    // writes idx 2.
    std::atomic<std::uint64_t> value { 1 };
};

std::shared_ptr<STANTOEventCounter> stantoEventCounter()
{
    return platform::Process::current()->shared<STANTOEventCounter>(
        [] { return std::make_shared<STANTOEventCounter>(); });
}

// An absent value leaves the key out, while a present empty string is written as "".
void stantoPut(nlohmann::json& dictionary, const char* key, const std::optional<std::string>& value)
{
    if (value)
        dictionary[key] = *value;
}

void stantoPutNonEmpty(nlohmann::json& dictionary, const char* key, const std::string& value)
{
    if (!value.empty())
        dictionary[key] = value;
}

// The first 100 lines of an error text.
std::string stantoFirstLines(const std::string& text)
{
    // Stops at the hundredth newline and cuts just before it: a 150-line text returns its first
    // 100 lines without the final newline, and a text with fewer than 100 newlines comes back
    // whole.
    size_t position = 0;
    for (int line = 0; line < 100; ++line) {
        position = text.find('\n', position);
        if (position == std::string::npos)
            return text;
        if (line < 99)
            ++position;
    }
    return text.substr(0, position);
}

long long stantoInteger(const std::string& text)
{
    // The platform reads a text's integer value from its leading digits.
    long long value = 0;
    // Skips leading spaces and tabs, takes one sign, then reads digits until a non-digit: " -42
    // MB" gives -42 and "abc" gives 0. Reading stops once the value reaches 10^17, which keeps the
    // next multiply within long long.
    bool negative = false;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 100000000000000000LL; ++i)
        value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

} // namespace

// ts is whole seconds since 1970 at construction, truncated, and stays the creation time however
// late the event is sent.
STANTOEvent::STANTOEvent()
    : ts(static_cast<std::uint32_t>(static_cast<std::int64_t>(platform::NSDate::date().timeIntervalSince1970())))
{
}

std::uint64_t STANTOEvent::currentCounterForTesting() { return stantoEventCounter()->value; }

std::optional<std::string> STANTOEvent::networkKind()
{
    const auto reach = STANTOReachability::reachabilityForInternetConnection();
    // Wi-Fi is tested first, so a device reachable both ways reports "WIFI".
    if (reach->isReachableViaWiFi())
        return "WIFI";
    if (reach->isReachableViaWWAN())
        return "CellNetwork";
    return std::nullopt;
}

std::int32_t STANTOEvent::userType()
{
    // getUser can retag and store the user record, so each serialisation that writes ut may also
    // write to the store.
    const auto user = STANTOHelper::getInstance()->getUser();
    return user ? user->userType : 0;
}

std::string STANTOEvent::toJsonString(bool count)
{
    const auto config = STANTOConfig::getInstance();
    const auto helper = STANTOHelper::getInstance();
    const auto& env = helper->getEnv();
    // The event's own appkey wins over the configured one; with neither, ky is left out.
    const auto key = appkey ? appkey : config->appkey();
    const auto counter = stantoEventCounter();
    // A non-counting call reads the counter without raising it, so it repeats the idx that the
    // latest counting call wrote.
    const std::uint64_t idx = count ? ++counter->value : counter->value.load();
    // Session events (type 2) skip sv, ut, ch and av here; their encode writes ut and an ev block
    // with the environment instead.
    const bool session = getType() == 2;

    nlohmann::json dictionary = nlohmann::json::object();
    dictionary["ts"] = ts;
    dictionary["si"] = sid;
    dictionary["idx"] = idx;
    if (!session) {
        stantoPutNonEmpty(dictionary, "sv", env.sdk_version);
        dictionary["ut"] = userType();
        stantoPut(dictionary, "ch", config->channel());
        stantoPutNonEmpty(dictionary, "av", env.app_version);
    }
    dictionary["mc"] = STANTOHelper::getMacAddress();
    stantoPut(dictionary, "cui", config->customerUserID());
    stantoPut(dictionary, "cav", config->customerAppVersion());
    stantoPutNonEmpty(dictionary, "ui", env.deviceid);
    stantoPut(dictionary, "ifa", config->ifa());
    // mid is always present, as "none" when no push token is configured.
    dictionary["mid"] = config->pushDeviceToken().value_or("none");
    stantoPutNonEmpty(dictionary, "ifv", env.ifv);
    dictionary["et"] = getType();
    stantoPut(dictionary, "ky", key);
    // encode runs after the common keys, so any key it writes replaces a common key of the same
    // name.
    encode(dictionary);
    return STANTOHelper::getJson(dictionary);
}

void STANTOPageView::encode(nlohmann::json& dictionary)
{
    dictionary["pi"] = page;
    dictionary["du"] = duration;
    // A referrer equal to the page becomes "-", and the member itself is changed, so later
    // serialisations see "-" too: page "home" with refer "home" writes rf "-".
    if (refer && *refer == page)
        refer = "-";
    stantoPut(dictionary, "rf", refer);
}

void STANTOSessionEnv::encode(nlohmann::json& dictionary)
{
    const auto config = STANTOConfig::getInstance();
    const auto helper = STANTOHelper::getInstance();
    const auto& env = helper->getEnv();
    nlohmann::json ev
        = { { "pl", env.platform }, { "tz", env.timezone }, { "ov", env.os_version }, { "av", env.app_version },
              { "os", 2 }, { "sv", env.sdk_version }, { "lg", env.language }, { "sr", env.resolution } };
    stantoPutNonEmpty(ev, "op", env.mccmnc);
    ev["md"] = env.devicename;
    ev["mf"] = env.modulename;
    // wf holds the JSON text from fetchSSIDInfo as a string, not as a nested object.
    ev["wf"] = helper->fetchSSIDInfo();
    stantoPut(ev, "ch", config->channel());
    stantoPut(ev, "cn", networkKind());
    dictionary["ev"] = std::move(ev);
    dictionary["ut"] = userType();
    // Without a config holder, cfg is written as two empty objects under "1" and "2".
    if (const auto holder = STANTODataConfigHolder::getInstance())
        holder->encode(dictionary);
    else
        dictionary["cfg"] = { { "1", nlohmann::json::object() }, { "2", nlohmann::json::object() } };
}

void STANTOErrorEvent::encode(nlohmann::json& dictionary)
{
    const auto config = STANTOConfig::getInstance();
    const auto& env = STANTOHelper::getInstance()->getEnv();
    // Only the first 100 lines of the error text are sent; see stantoFirstLines.
    dictionary["er"] = stantoFirstLines(error);
    dictionary["ea"] = attr;
    dictionary["ut"] = userType();
    nlohmann::json kv = nlohmann::json::object();
    stantoPutNonEmpty(kv, "pl", env.platform);
    stantoPutNonEmpty(kv, "tz", env.timezone);
    stantoPutNonEmpty(kv, "ov", env.os_version);
    kv["av"] = env.app_version;
    kv["os"] = 2;
    kv["sv"] = env.sdk_version;
    kv["lg"] = env.language;
    kv["sr"] = env.resolution;
    stantoPutNonEmpty(kv, "op", env.mccmnc);
    kv["md"] = env.devicename;
    kv["mf"] = env.modulename;
    stantoPut(kv, "ch", config->channel());
    stantoPut(kv, "cn", networkKind());
    stantoPut(kv, "cui", config->customerUserID());
    stantoPutNonEmpty(kv, "ui", env.deviceid);
    stantoPut(kv, "kw", config->account());
    stantoPut(kv, "kw", config->kw());
    stantoPut(kv, "pcn", processName);
    // The memory and disk texts are sent as their leading integer, so "512 MB" becomes 512.
    if (availableMemory)
        kv["fram"] = stantoInteger(*availableMemory);
    if (freeDiskSpace)
        kv["from"] = stantoInteger(*freeDiskSpace);
    // errkv is the kv object written as JSON text, and is "" when getJson cannot write it.
    dictionary["errkv"] = STANTOHelper::getJson(kv);
}

void STANTOCustomEvent::encode(nlohmann::json& dictionary)
{
    dictionary["ei"] = eventID;
    // args and kvs are written as given; an absent one, like a zero duration, leaves its key out.
    if (args)
        dictionary["ar"] = *args;
    if (kvs)
        dictionary["kv"] = *kvs;
    if (duration != 0)
        dictionary["du"] = duration;
}

void STANTOAdditionEvent::encode(nlohmann::json& dictionary)
{
    stantoPut(dictionary, "kw", STANTOConfig::getInstance()->kw());
}

void STANTOAccountEvent::encode(nlohmann::json& dictionary)
{
    const auto config = STANTOConfig::getInstance();
    const auto account = config->account();
    stantoPut(dictionary, "kw", account);
    nlohmann::json acc = nlohmann::json::object();
    stantoPut(acc, "a", account);
    acc["t"] = config->accountType();
    stantoPut(acc, "e", config->accountExt());
    dictionary["acc"] = std::move(acc);
}

void STANTOMonitorStatEvent::encode(nlohmann::json& dictionary)
{
    // Without a stat or an interface name, only the common keys are written.
    if (!stat || !stat->interface)
        return;
    dictionary["na"] = *stat->interface;
    dictionary["rq"] = stat->requestPackageSize;
    dictionary["rp"] = stat->responsePackageSize;
    dictionary["tm"] = static_cast<std::int32_t>(static_cast<std::uint32_t>(stat->consumedMilliseconds));
    dictionary["rc"] = stat->returnCode;
    // A sampling of 0 is stored back on the stat as 1 before it is written.
    if (stat->sampling == 0)
        stat->sampling = 1;
    dictionary["sp"] = stat->sampling;
    dictionary["rt"] = stat->resultType;
    stantoPutNonEmpty(dictionary, "op", STANTOHelper::getInstance()->getEnv().mccmnc);
    stantoPut(dictionary, "cn", networkKind());
}

void STANTOGameUserEvent::encode(nlohmann::json& dictionary)
{
    // Each absent field leaves its key out.
    stantoPut(dictionary, "gid", uid);
    stantoPut(dictionary, "wod", world);
    stantoPut(dictionary, "lev", level);
}

void STANTOTestSpeedEvent::encode(nlohmann::json& dictionary)
{
    // Unlike the other events, cn here is the caller's value rather than networkKind.
    stantoPut(dictionary, "sp", sp);
    stantoPut(dictionary, "op", op);
    stantoPut(dictionary, "cn", cn);
}
