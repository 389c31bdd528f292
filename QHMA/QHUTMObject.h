#pragma once

// The campaign record: where the user came from (source, campaign, medium, term), the advertising
// pair, the session and sequence of the page that led here, and any other campaign entries. The
// library keeps one shared record (QHMA::utmObject), adds its dictionary form to every page view
// and hands it to the web pages; its persistent form is the JSON text of that dictionary under
// "MA_sdk_utm_info", which brings back the four campaign fields and the advertising pair only.
//
// A plain value: the facade copies it under its lock whenever it reads or changes the shared one.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QHUTMObject {
public:
    QHUTMObject() = default;

    // "usc", "ucp", "umd", "utr", "adk", "ads" as "%@" texts (nothing when absent); "pre_session"
    // and "pre_seq" as given ("" when absent); every other key but "refer" into `reserveData`.
    static QHUTMObject initWihtDictionary(const nlohmann::json& dictionary);
    // The four campaign fields when any is set ("" for the unset ones), "adk" and "ads" when both
    // are, "psn" and "psq" always, then `reserveData` merged over them.
    nlohmann::json dictionary() const;
    // The campaign fields and the advertising pair alone, under the same rules.
    nlohmann::json campaignDictionary() const;

    // The keyed archive: the four campaign fields under "usc", "ucp", "umd", "utr".
    nlohmann::json encodeWithCoder() const;
    static QHUTMObject initWithCoder(const nlohmann::json& archive);

    bool hasCampaign() const { return utmSource || utmCampaign || utmMedium || utmTerm; }

    std::optional<std::string> utmSource;
    std::optional<std::string> utmCampaign;
    std::optional<std::string> utmMedium;
    std::optional<std::string> utmTerm;
    std::string preSession;
    std::string preSequence;
    std::optional<std::string> adk;
    std::optional<std::string> ads;
    std::optional<nlohmann::json> reserveData;
};
