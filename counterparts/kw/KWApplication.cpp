/*
 * Defines the scheme sets of KW's three profiles, the log's JSON view, checked configuration and
 * limited-use answer override, and builds KW's phone application and install record around one
 * shared log. The record, the application description and every delegate created from it hold the
 * same log. As a result, the profile set here decides the schemes each time the application is
 * built, and nextAnswer is used up by answers across launches.
 */
#include "counterparts/kw/KWApplication.h"

#include <algorithm>

#include "base/Artwork.h"
#include "counterparts/kw/KWDelegate.h"
#include "counterparts/kw/KWVendorRecord.h"
#include "platform/phone/SimulatedPhone.h"

namespace counterparts {

using namespace platform;

// An unknown profile yields no schemes; kwCounterpart accepts only these three names.
std::vector<std::string> kwSchemes(const std::string& profile)
{
    if (profile == "full")
        return { "mkw", "mkwapi", "mkwopensdkapiV2", "mkwopensdkapiV3", "mkwapiwallet", "mkwopensdkfriend", "mkwwpa",
            "mkwgamebindinggroup", "mkwopensdkdataline", "mkwopensdkgrouptribeshare", "mkwOpensdkSSoLogin",
            "ktloginmkw2", "zodoruzapi.kw.reqContent" };
    if (profile == "basic")
        return { "mkw", "mkwapi", "mkwOpensdkSSoLogin" };
    if (profile == "old")
        return { "mkw" };
    return {};
}

nlohmann::json KWAppLog::describe(bool installed) const
{
    nlohmann::json next = nullptr;
    if (nextAnswer)
        next = { { "url", nextAnswer->url }, { "times", nextAnswer->times } };
    return { { "installed", installed }, { "profile", profile }, { "opened", opened },
        { "sent", installed ? sent : nlohmann::json::array() }, { "nextAnswer", next } };
}

std::optional<std::string> KWAppLog::configure(const nlohmann::json& request, const std::vector<std::string>& profiles)
{
    std::optional<std::string> newProfile;
    std::optional<NextAnswer> newAnswer;
    // Every key is checked before anything is applied, so any error leaves the log unchanged;
    // {"profile":"basic","bogus":1} returns the unknown-key error and the profile stays as it was.
    for (const auto& [key, value] : request.items()) {
        if (key == "profile") {
            if (!value.is_string()
                || std::find(profiles.begin(), profiles.end(), value.get<std::string>()) == profiles.end()) {
                std::string names;
                for (const auto& name : profiles)
                    names += (names.empty() ? "\"" : ", \"") + name + "\"";
                return "profile must be one of " + names;
            }
            newProfile = value.get<std::string>();
        } else if (key == "nextAnswer") {
            if (!value.is_object())
                return "nextAnswer must be an object";
            const auto url = value.find("url");
            if (url == value.end() || !url->is_string() || url->get<std::string>().empty())
                return "nextAnswer.url must be a text";
            NextAnswer answer { url->get<std::string>(), 1 };
            // times defaults to 1 when absent; it must be an integer from 1 to 1000, so 2.0 and 0
            // are both rejected.
            if (const auto times = value.find("times"); times != value.end()) {
                if (!times->is_number_integer() || times->get<int64_t>() < 1 || times->get<int64_t>() > 1000)
                    return "nextAnswer.times must be a number from 1 to 1000";
                answer.times = static_cast<int>(times->get<int64_t>());
            }
            newAnswer = std::move(answer);
        } else {
            return "unknown key \"" + key + "\"";
        }
    }
    // Changes are applied only after the whole request has passed the checks.
    if (newProfile)
        profile = *newProfile;
    if (newAnswer)
        nextAnswer = std::move(newAnswer);
    return std::nullopt;
}

std::string KWAppLog::answerAddress(const std::string& own)
{
    if (!nextAnswer)
        return own;
    auto address = nextAnswer->url;
    // Each call uses up one time; with times 2, the first two answers go to the override and the
    // third goes to `own`.
    if (--nextAnswer->times <= 0)
        nextAnswer.reset();
    return address;
}

PhoneApplication kwApplication(std::shared_ptr<KWAppLog> log)
{
    PhoneApplication kw;
    kw.bundleIdentifier = KWBundleIdentifier;
    kw.displayName = KWDisplayName;
    kw.shortVersion = "5.8.0";
    // The schemes are fixed from the profile the log holds when this runs, so a later profile
    // change takes effect only when the application is built again.
    kw.urlSchemes = kwSchemes(log->profile);
    kw.extraInfo = { { "CFBundleIconFiles", { "kw_icon@2x.png" } } };
    kw.bundlePath = base::artworkDirectory().string();
    // Each delegate created for a launch shares this same log.
    kw.makeDelegate = [log] { return std::make_shared<kw::KWDelegate>(log); };
    return kw;
}

Counterpart kwCounterpart(std::string profile, std::shared_ptr<KWAppLog> log)
{
    // Without a given log a fresh one is made; a given log has its profile overwritten.
    if (!log)
        log = std::make_shared<KWAppLog>();
    log->profile = std::move(profile);
    // The lambda captures the log, so each call builds the application again from the profile the
    // log holds at that time.
    return kw::vendorCounterpart("kw", KWBundleIdentifier, log, { "full", "basic", "old" },
        [log] { return kwApplication(log); });
}

} // namespace counterparts
