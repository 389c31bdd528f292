#pragma once

// A page-view record as the screens fill it: the user, the page shown and the one before it, how
// long it took to load, and the page's parameters. The library takes its dictionary form when the
// record is handed over, so a screen may reset and refill one record for its next report at once.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QHMAPVObject {
public:
    static std::shared_ptr<QHMAPVObject> create();
    // Every field from its key ("ctp", "ref", ...); "" for a key that is absent, the "%@" text of
    // a value that is not a text.
    static std::shared_ptr<QHMAPVObject> initWihtDictionary(const nlohmann::json& dictionary);
    QHMAPVObject(const QHMAPVObject&) = delete;
    QHMAPVObject& operator=(const QHMAPVObject&) = delete;

    std::optional<std::string> pin;
    std::optional<std::string> currentPageUrl;
    std::optional<std::string> previousPageUrl;
    std::optional<std::string> loadTime;
    std::optional<std::string> uidCat;
    std::optional<std::string> currentPageParams;
    std::optional<std::string> referParam;
    std::optional<std::string> lon;
    std::optional<std::string> lat;
    std::optional<std::string> skuID;
    std::optional<std::string> ordID;
    std::optional<std::string> shopID;
    std::optional<std::string> preSession;

    // "typ" "pv" and every field under its key as "%@" text: "(null)" for a field never set.
    nlohmann::json dictionary() const;

private:
    QHMAPVObject() = default;
};
