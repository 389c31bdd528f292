/*
 * Checks a reply's configuration entry field by field and copies it into the struct only after
 * every check passes. It also writes just the version back for the request side.
 */
#include "natter/stat/STANTODataConfig.h"

#include "natter/stat/STANTOConfig.h"
#include "natter/stat/STANTOHelper.h"

namespace {

// Names a JSON kind for the debug lines only; booleans and every number kind fall to the default.
std::string stantoKindName(const nlohmann::json& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::string:
        return "NSString";
    case nlohmann::json::value_t::object:
        return "NSDictionary";
    case nlohmann::json::value_t::array:
        return "NSArray";
    case nlohmann::json::value_t::null:
        return "NSNull";
    default:
        return "NSNumber";
    }
}

} // namespace

bool STANTODataConfig::decode(const nlohmann::json& dictionary)
{
    // A non-object or a missing key returns false without a debug line; the kind checks below log
    // first.
    if (!dictionary.is_object() || !dictionary.contains("c") || !dictionary.contains("v") || !dictionary.contains("m"))
        return false;
    const auto& c = dictionary["c"];
    const auto& v = dictionary["v"];
    const auto& m = dictionary["m"];
    if (!c.is_object()) {
        stantoDebugLog("Not NSDictionary for decoded config content:%@", stantoKindName(c));
        return false;
    }
    if (!v.is_number() || v.is_boolean()) {
        stantoDebugLog("Not NSDictionary for decoded config version:%@", stantoKindName(v));
        return false;
    }
    if (!m.is_string()) {
        stantoDebugLog("Not NSDictionary for decoded config md5:%@", stantoKindName(m));
        return false;
    }
    // A version is read as the platform reads an unsigned number's integer value.
    std::uint32_t read = 0;
    if (v.is_number_unsigned())
        read = static_cast<std::uint32_t>(v.get<std::uint64_t>());
    else if (v.is_number_integer())
        read = static_cast<std::uint32_t>(v.get<std::int64_t>());
    else {
        // A fraction is cut off; a value no 64-bit integer holds reads 0.
        const double number = v.get<double>();
        // 7.9 reads 7 and -2.5 reads -2 before the unsigned cast; NaN fails both comparisons and
        // reads 0.
        if (number > -9.2e18 && number < 9.2e18)
            read = static_cast<std::uint32_t>(static_cast<std::int64_t>(number));
    }
    // Written only after all three checks, so a false return leaves any earlier values of the
    // struct untouched.
    md5 = m.get<std::string>();
    content = STANTOHelper::getJson(c);
    version = read;
    return true;
}

// Writes "v" only; content and the "m" text stay out of the dictionary.
void STANTODataConfig::encodeWithNoContent(nlohmann::json* dictionary) const
{
    if (dictionary)
        (*dictionary)["v"] = version;
}
