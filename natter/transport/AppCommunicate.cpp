/*
 * Carries exchange records between applications through pasteboards, choosing the route by system
 * version. From 7, the general pasteboard gets a dictionary holding only the written AppID's
 * record, and file data travels inside that record. Below 7, the persistent data board keeps a
 * merged dictionary for all applications, and a separate file board holds one media item. Every
 * read goes through takeAllApps, which empties the item once it decodes, so a record can be read
 * only once.
 */
#include "natter/transport/AppCommunicate.h"

#include "natter/NTEndpoints.h"
#include "natter/record/AppCommunicateData.h"
#include "natter/transport/NatterApiUtil.h"
#include "platform/device/UIPasteboard.h"

namespace {

std::shared_ptr<platform::UIPasteboard> persistentBoard(const std::string& name)
{
    // The header's "made when absent" rests on this call. A board that still comes back empty is
    // passed on, and every caller checks for it.
    auto board = platform::UIPasteboard::pasteboardWithName(name, true);
    if (board)
        board->setPersistent(true);
    return board;
}

// The board's dictionary of all applications; the item is emptied once its bytes decode.
std::optional<nlohmann::json> takeAllApps(const std::shared_ptr<platform::UIPasteboard>& board)
{
    if (!board)
        return std::nullopt;
    // A missing item, or bytes that do not decode, answer nothing and leave the item as it is.
    auto plist = NatterApiUtil::propertyListFromData(board->dataForPasteboardType(NTEndpoints::contentType));
    if (!plist)
        return std::nullopt;
    // The item is emptied before any AppID entry is looked at. Below 7, reading one application's
    // record therefore clears the records of every application on that board.
    board->setData("", NTEndpoints::contentType);
    return plist;
}

std::optional<nlohmann::json> entryFor(const std::optional<nlohmann::json>& all,
    const std::optional<std::string>& appID)
{
    // A missing AppID, a decoded value that is not a dictionary, a missing key or a non-dictionary
    // entry all answer nothing.
    if (!all || !appID || !all->is_object())
        return std::nullopt;
    const auto entry = all->find(*appID);
    if (entry == all->end() || !entry->is_object())
        return std::nullopt;
    return *entry;
}

bool writeAllApps(const std::shared_ptr<platform::UIPasteboard>& board, const nlohmann::json& all)
{
    // The dictionary is encoded before the board is checked. If encoding fails, the answer is
    // false and the board is not written.
    const auto data = NatterApiUtil::dataFromPropertyList(all);
    if (!board || !data)
        return false;
    board->setData(*data, NTEndpoints::contentType);
    return true;
}

} // namespace

std::string AppCommunicate::getDataPasteboardName() { return NTEndpoints::dataPasteboard; }

std::string AppCommunicate::getFilePasteboardName() { return NTEndpoints::filePasteboard; }

std::shared_ptr<platform::UIPasteboard> AppCommunicate::getDataPasteboard()
{
    return persistentBoard(getDataPasteboardName());
}

std::shared_ptr<platform::UIPasteboard> AppCommunicate::getFilePasteboard()
{
    return persistentBoard(getFilePasteboardName());
}

std::shared_ptr<platform::UIPasteboard> AppCommunicate::getDataPasteboardForiOS7Plus()
{
    return platform::UIPasteboard::generalPasteboard();
}

std::optional<nlohmann::json> AppCommunicate::propertyListForAllApp() { return takeAllApps(getDataPasteboard()); }

std::optional<nlohmann::json> AppCommunicate::propertyListForAllAppForiOS7Plus()
{
    return takeAllApps(getDataPasteboardForiOS7Plus());
}

std::optional<nlohmann::json> AppCommunicate::propertyListForAppID(const std::optional<std::string>& appID)
{
    if (!appID)
        return std::nullopt;
    return entryFor(propertyListForAllApp(), appID);
}

std::optional<nlohmann::json> AppCommunicate::propertyListForAppIDForiOS7Plus(const std::optional<std::string>& appID)
{
    if (!appID)
        return std::nullopt;
    return entryFor(propertyListForAllAppForiOS7Plus(), appID);
}

bool AppCommunicate::setPropertyList(const nlohmann::json& record, const std::optional<std::string>& appID)
{
    if (!appID)
        return false;
    // The other applications' records stay: below 7 the board is shared by all of them.
    auto all = propertyListForAllApp().value_or(nlohmann::json::object());
    if (!all.is_object())
        all = nlohmann::json::object();
    // Any earlier record under the same AppID is overwritten.
    all[*appID] = record;
    return writeAllApps(getDataPasteboard(), all);
}

bool AppCommunicate::setPropertyListForiOS7Plus(const nlohmann::json& record, const std::optional<std::string>& appID)
{
    if (!appID)
        return false;
    // The whole general pasteboard item is replaced by a one-key dictionary, so any record of
    // another AppID is dropped.
    return writeAllApps(getDataPasteboardForiOS7Plus(), nlohmann::json { { *appID, record } });
}

bool AppCommunicate::setFileData(const std::optional<std::string>& data, const std::optional<std::string>& /*appID*/)
{
    const auto board = getFilePasteboard();
    if (!board)
        return false;
    // Missing and empty data both write empty data, which fileDataForAppID reads back as nothing.
    board->setData(data && !data->empty() ? *data : std::string(), NTEndpoints::contentType);
    return true;
}

std::optional<std::string> AppCommunicate::fileDataForAppID(const std::optional<std::string>& /*appID*/)
{
    const auto board = getFilePasteboard();
    if (!board)
        return std::nullopt;
    auto data = board->dataForPasteboardType(NTEndpoints::contentType);
    // The item is emptied whether or not it held anything.
    board->setData("", NTEndpoints::contentType);
    if (data && data->empty())
        return std::nullopt;
    return data;
}

bool AppCommunicate::setAppCommunicateData(const std::shared_ptr<AppCommunicateData>& data,
    const std::optional<std::string>& appID)
{
    // All three are required, so a record without a property list fails before any board is
    // touched.
    if (!data || !appID || !data->propertList())
        return false;
    if (NatterApiUtil::isiOS7plus())
        return setAppCommunicateDataForiOS7Plus(data, appID);
    // File data is written only after the record is stored. Its own result is ignored, so the
    // answer reflects only the record.
    if (!setPropertyList(*data->propertList(), appID))
        return false;
    // The file board is one item for all AppIDs. This replaces another application's media, and a
    // record without file data clears it.
    setFileData(data->fileData(), appID);
    return true;
}

std::shared_ptr<AppCommunicateData> AppCommunicate::appCommunicateDataForAppID(const std::optional<std::string>& appID)
{
    if (!appID)
        return nullptr;
    if (NatterApiUtil::isiOS7plus())
        return appCommunicateDataForAppIDForiOS7Plus(appID);
    const auto entry = propertyListForAppID(appID);
    if (!entry)
        return nullptr;
    auto record = AppCommunicateData::initWithPropertList(*entry);
    // The file board is read, and so cleared, only when an entry for this AppID was found.
    record->setFileData(fileDataForAppID(appID));
    return record;
}

bool AppCommunicate::setAppCommunicateDataForiOS7Plus(const std::shared_ptr<AppCommunicateData>& data,
    const std::optional<std::string>& appID)
{
    if (!data || !data->propertList())
        return false;
    return setPropertyListForiOS7Plus(*data->propertList(), appID);
}

std::shared_ptr<AppCommunicateData> AppCommunicate::appCommunicateDataForAppIDForiOS7Plus(
    const std::optional<std::string>& appID)
{
    // A missing AppID needs no check here: propertyListForAppIDForiOS7Plus answers nothing for it.
    const auto entry = propertyListForAppIDForiOS7Plus(appID);
    if (!entry)
        return nullptr;
    auto record = AppCommunicateData::initWithPropertList(*entry);
    // From 7, file data travels inside the record under "fileData". A value of any type other than
    // binary is ignored, and the record's file data is then left unset.
    const auto file = entry->find("fileData");
    if (file != entry->end() && file->is_binary())
        record->setFileData(std::string(file->get_binary().begin(), file->get_binary().end()));
    return record;
}
