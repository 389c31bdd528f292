/*
 * Converts the campaign record between JSON and the forms the library sends and stores.
 * initWihtDictionary reads each known key through qhutmText, keeps "pre_session" and "pre_seq" as
 * plain strings, and copies every unknown key into reserveData. dictionary() starts from
 * campaignDictionary() and adds "psn", "psq" and reserveData on top. The archive pair carries only
 * the four campaign fields: encodeWithCoder writes the set ones, and initWithCoder reads them back
 * through initWihtDictionary and keeps nothing else.
 */
#include "QHMA/QHUTMObject.h"

#include "platform/foundation/Description.h"

namespace {

// Gives nothing when the input is not an object or lacks the key; otherwise it gives the value's
// text from platform::describe, whatever its JSON type.
std::optional<std::string> qhutmText(const nlohmann::json& dictionary, const char* key)
{
    if (!dictionary.is_object() || !dictionary.contains(key))
        return std::nullopt;
    return platform::describe(dictionary[key]);
}

// pre_session and pre_seq come in as they are; a value that is not a text is written as "%@"
// would write it, so the record holds texts only.
std::string qhutmTextAsGiven(const nlohmann::json& dictionary, const char* key)
{
    return qhutmText(dictionary, key).value_or("");
}

// These keys are read into named fields, except "refer", which is neither read nor kept in
// reserveData.
constexpr const char* kQHUTMKnownKeys[]
    = { "usc", "ucp", "umd", "utr", "pre_session", "pre_seq", "adk", "ads", "refer" };

} // namespace

QHUTMObject QHUTMObject::initWihtDictionary(const nlohmann::json& dictionary)
{
    QHUTMObject record;
    record.utmSource = qhutmText(dictionary, "usc");
    record.utmCampaign = qhutmText(dictionary, "ucp");
    record.utmMedium = qhutmText(dictionary, "umd");
    record.utmTerm = qhutmText(dictionary, "utr");
    record.adk = qhutmText(dictionary, "adk");
    record.ads = qhutmText(dictionary, "ads");
    record.preSession = qhutmTextAsGiven(dictionary, "pre_session");
    record.preSequence = qhutmTextAsGiven(dictionary, "pre_seq");
    if (dictionary.is_object()) {
        nlohmann::json reserve = nlohmann::json::object();
        // Each entry is checked against all nine names, so {"usc":"a","foo":1,"refer":"x"} leaves
        // reserveData as {"foo":1}.
        for (const auto& [key, value] : dictionary.items()) {
            bool known = false;
            for (const char* knownKey : kQHUTMKnownKeys)
                known = known || key == knownKey;
            if (!known)
                reserve[key] = value;
        }
        // When every key is a known one, reserveData stays nullopt rather than becoming an empty
        // object.
        if (!reserve.empty())
            record.reserveData = std::move(reserve);
    }
    return record;
}

nlohmann::json QHUTMObject::dictionary() const
{
    nlohmann::json out = campaignDictionary();
    // Written even when empty, so the output always has both keys.
    out["psn"] = preSession;
    out["psq"] = preSequence;
    // Reserve entries go in last, so a reserve key such as "psn" or "usc" replaces the value
    // written above it.
    if (reserveData && reserveData->is_object())
        for (const auto& [key, value] : reserveData->items())
            out[key] = value;
    return out;
}

nlohmann::json QHUTMObject::campaignDictionary() const
{
    nlohmann::json out = nlohmann::json::object();
    // When only utmSource is "x", this writes usc "x" and "" under ucp, umd and utr.
    if (hasCampaign()) {
        out["usc"] = utmSource.value_or("");
        out["ucp"] = utmCampaign.value_or("");
        out["umd"] = utmMedium.value_or("");
        out["utr"] = utmTerm.value_or("");
    }
    // adk and ads travel as a pair; one without the other is left out.
    if (adk && ads) {
        out["adk"] = *adk;
        out["ads"] = *ads;
    }
    return out;
}

nlohmann::json QHUTMObject::encodeWithCoder() const
{
    nlohmann::json archive = nlohmann::json::object();
    const std::pair<const char*, const std::optional<std::string>*> fields[]
        = { { "usc", &utmSource }, { "ucp", &utmCampaign }, { "umd", &utmMedium }, { "utr", &utmTerm } };
    // Unset fields are omitted rather than written as "", so initWithCoder gets them back as
    // nullopt, not as empty texts.
    for (const auto& [key, field] : fields)
        if (*field)
            archive[key] = **field;
    return archive;
}

QHUTMObject QHUTMObject::initWithCoder(const nlohmann::json& archive)
{
    QHUTMObject record;
    // Because the archive goes through the dictionary reader, its values pass through describe;
    // the advertising pair, the pre-session values and reserveData that it reads are then dropped.
    const QHUTMObject read = initWihtDictionary(archive);
    record.utmSource = read.utmSource;
    record.utmCampaign = read.utmCampaign;
    record.utmMedium = read.utmMedium;
    record.utmTerm = read.utmTerm;
    return record;
}
