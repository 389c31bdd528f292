#pragma once

// A click record as the screens fill it: the user, the page the click happened on and its
// parameters, the page it leads to, the event id and its parameters. Taken by the library when it
// is handed over, as the page-view record is.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class QHMAClObject {
public:
    static std::shared_ptr<QHMAClObject> create();
    // As the page-view record's, with the click keys.
    static std::shared_ptr<QHMAClObject> initWihtDictionary(const nlohmann::json& dictionary);
    QHMAClObject(const QHMAClObject&) = delete;
    QHMAClObject& operator=(const QHMAClObject&) = delete;

    std::optional<std::string> pin;
    std::optional<std::string> currentPageUrl;
    std::optional<std::string> currentPageParams;
    std::optional<std::string> clstagDirectionUrl;
    std::optional<std::string> clstagID;
    std::optional<std::string> clstagParams;
    std::optional<std::string> skuID;
    std::optional<std::string> ordID;
    std::optional<std::string> shopID;

    // "typ" "cl" and every field under its key as "%@" text.
    nlohmann::json dictionary() const;

private:
    QHMAClObject() = default;
};
