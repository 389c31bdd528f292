#pragma once

// Where exchange records travel: from system version 7 the general pasteboard holds
// {AppID: record} for the one record being written (so writing replaces whatever the person had
// copied); below 7 the persistent board "natter_data" holds the records of every application,
// merged, and "natter_file" the media data of the last record, one item for all AppIDs. Every item
// is of type "content" and a binary property list.
//
// Reading consumes: once the item's bytes decode, the item is overwritten with empty data,
// whatever the entry under the AppID turns out to be. Bytes that do not decode leave it as it is.
//
// Class operations only; main thread.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class AppCommunicateData;

namespace platform {
class UIPasteboard;
} // namespace platform

class AppCommunicate {
public:
    AppCommunicate() = delete;

    // NO for no record or AppID, or a record that does not encode.
    static bool setAppCommunicateData(const std::shared_ptr<AppCommunicateData>& data,
        const std::optional<std::string>& appID);
    // The record under the AppID, consumed; nothing when there is none.
    static std::shared_ptr<AppCommunicateData> appCommunicateDataForAppID(const std::optional<std::string>& appID);

    static std::string getDataPasteboardName();
    static std::string getFilePasteboardName();
    // "natter_data" and "natter_file", made persistent when absent.
    static std::shared_ptr<platform::UIPasteboard> getDataPasteboard();
    static std::shared_ptr<platform::UIPasteboard> getFilePasteboard();
    static std::shared_ptr<platform::UIPasteboard> getDataPasteboardForiOS7Plus();

    // The decoded dictionary of all applications, consumed; nothing when absent or undecodable.
    static std::optional<nlohmann::json> propertyListForAllApp();
    static std::optional<nlohmann::json> propertyListForAllAppForiOS7Plus();
    // Its entry under the AppID, when it is a dictionary.
    static std::optional<nlohmann::json> propertyListForAppID(const std::optional<std::string>& appID);
    static std::optional<nlohmann::json> propertyListForAppIDForiOS7Plus(const std::optional<std::string>& appID);
    static bool setPropertyList(const nlohmann::json& record, const std::optional<std::string>& appID);
    static bool setPropertyListForiOS7Plus(const nlohmann::json& record, const std::optional<std::string>& appID);
    // "natter_file": the data, or empty data for none.
    static bool setFileData(const std::optional<std::string>& data, const std::optional<std::string>& appID);
    // Its data, consumed; nothing when it holds none.
    static std::optional<std::string> fileDataForAppID(const std::optional<std::string>& appID);
    static bool setAppCommunicateDataForiOS7Plus(const std::shared_ptr<AppCommunicateData>& data,
        const std::optional<std::string>& appID);
    static std::shared_ptr<AppCommunicateData> appCommunicateDataForAppIDForiOS7Plus(
        const std::optional<std::string>& appID);
};
