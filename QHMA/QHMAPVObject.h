#pragma once

// A page-view record as the screens fill it: the user, the page shown and the one before it, how
// long it took to load, and the page's parameters. The library copies its fields when it is
// handed over, so one record may be reused for every report.

#include <memory>
#include <optional>
#include <string>

class QHMAPVObject {
public:
    static std::shared_ptr<QHMAPVObject> create();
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

private:
    QHMAPVObject() = default;
};
