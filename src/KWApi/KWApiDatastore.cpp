/*
 * Keeps one store per application and reaches each named board through KWPasteboardMgr, binding
 * that board's allow-list on every fetch. Setters answer -1 when a board cannot be had and 0
 * otherwise; getters answer nothing or null then. setApiLargeData probes KW's URL scheme on each
 * call to choose between the board and the general pasteboard. Separate getters read each of the
 * two places.
 */
#include "src/KWApi/KWApiDatastore.h"

#include "platform/foundation/ApplicationContext.h"
#include "src/KWApi/KWApiMessage.h"
#include "src/KWApi/KWOpenApiUtility.h"
#include "src/KWApi/KWPasteboard.h"
#include "src/KWApi/KWPasteboardMgr.h"
#include "src/KWApi/KWPluginMetadata.h"

std::shared_ptr<KWApiDatastore> KWApiDatastore::instance()
{
    // The store lives in the current application context; the lambda builds it when the context
    // asks for one.
    return platform::ApplicationContext::current()->shared<KWApiDatastore>(
        [] { return std::make_shared<KWApiDatastore>(); });
}

std::shared_ptr<KWArrayPasteboard> KWApiDatastore::registryBoard()
{
    auto board = KWPasteboardMgr::instance()->getArrayPasteboardByName(kKWRegistryBoardName);
    // Bound on every fetch, so each caller gets the board limited to these classes whatever was
    // set on it before.
    if (board)
        board->setAllowedClasses({ "KWDataArray", "KWPluginMetadata" });
    return board;
}

std::shared_ptr<KWObjectPasteboard> KWApiDatastore::largeDataBoard()
{
    // Plain values only: no class is allowed.
    return KWPasteboardMgr::instance()->getObjectPasteboardByName(kKWLargeDataBoardName);
}

std::shared_ptr<KWObjectPasteboard> KWApiDatastore::messageBoard()
{
    auto board = KWPasteboardMgr::instance()->getObjectPasteboardByName(kKWMessageBoardName);
    if (board)
        board->setAllowedClasses({ "KWApiMessage", "KWApiObjectCoderImpl" });
    return board;
}

std::shared_ptr<KWArrayPasteboard> KWApiDatastore::adItemsBoard()
{
    auto board = KWPasteboardMgr::instance()->getArrayPasteboardByName(kKWAdItemsBoardName);
    if (board)
        board->setAllowedClasses({ "KWDataArray", "KWApiAdItem" });
    return board;
}

int KWApiDatastore::registerWithMetadata(const std::shared_ptr<KWPluginMetadata>& metadata)
{
    const auto board = registryBoard();
    if (!metadata || !board)
        return -1;
    // Without a readable list the loop is skipped and the record is simply added.
    if (const auto objects = board->objectArray()) {
        for (std::size_t i = 0; i < objects->size(); ++i) {
            // Objects that are not records are passed over; only the first record with an equal
            // bundle identifier is replaced.
            const auto record = std::dynamic_pointer_cast<KWPluginMetadata>((*objects)[i]);
            if (record && record->bundleIdentifier() == metadata->bundleIdentifier()) {
                board->replaceObjectAtIndex(static_cast<long>(i), metadata);
                return 0;
            }
        }
    }
    // E.g. board [A(bundle x), B(bundle y)]: registering C with bundle y gives [A, C]; with bundle
    // z it gives [A, B, C].
    board->addObject(metadata);
    return 0;
}

std::optional<std::vector<std::shared_ptr<KWPluginMetadata>>> KWApiDatastore::registeredPlugins()
{
    const auto board = registryBoard();
    const auto objects = board ? board->objectArray() : std::nullopt;
    if (!objects)
        return std::nullopt;
    std::vector<std::shared_ptr<KWPluginMetadata>> records;
    for (const auto& object : *objects) {
        // Non-record objects are dropped, so a list with no records answers an empty vector rather
        // than nothing.
        if (auto record = std::dynamic_pointer_cast<KWPluginMetadata>(object))
            records.push_back(std::move(record));
    }
    return records;
}

int KWApiDatastore::setApiLargeData(const nlohmann::json& dictionary)
{
    const auto board = largeDataBoard();
    if (!board)
        return -1;
    if (dictionary.is_null()) {
        // Clearing touches only the board, never the general pasteboard.
        board->clear();
        return 0;
    }
    if (isKWSupportApiGeneralPastboard())
        board->setObjectByGeneralPastboard(dictionary);
    else
        board->setObject(dictionary);
    return 0;
}

std::optional<nlohmann::json> KWApiDatastore::getApiLargeData()
{
    const auto board = largeDataBoard();
    return board ? board->plainObject() : std::nullopt;
}

std::optional<nlohmann::json> KWApiDatastore::getApiLargeDataByGeneralPastboard()
{
    const auto board = largeDataBoard();
    return board ? board->objectFromGeneralPastboard() : std::nullopt;
}

void KWApiDatastore::clearApiLargeData()
{
    if (const auto board = largeDataBoard())
        board->clear();
}

int KWApiDatastore::setApiMessage(const std::shared_ptr<KWApiMessage>& message)
{
    const auto board = messageBoard();
    if (!board)
        return -1;
    // A null message clears the board instead of storing.
    if (!message)
        board->clear();
    else
        board->setObject(std::static_pointer_cast<const platform::NSCoding>(message));
    return 0;
}

std::shared_ptr<KWApiMessage> KWApiDatastore::getApiMessage()
{
    const auto board = messageBoard();
    // An object that is not a message answers null.
    return board ? std::dynamic_pointer_cast<KWApiMessage>(board->object()) : nullptr;
}

void KWApiDatastore::clearApiMessage()
{
    if (const auto board = messageBoard())
        board->clear();
}

int KWApiDatastore::setAdItemArray(const std::optional<std::vector<std::shared_ptr<KWApiAdItem>>>& items)
{
    const auto board = adItemsBoard();
    if (!board)
        return -1;
    // Cleared first so the board ends up holding exactly the new items; nothing or an empty vector
    // leaves it empty.
    board->clear();
    if (items) {
        for (const auto& item : *items)
            board->addObject(item);
    }
    return 0;
}

std::optional<std::vector<std::shared_ptr<KWApiAdItem>>> KWApiDatastore::getAdItemArray()
{
    const auto board = adItemsBoard();
    const auto objects = board ? board->objectArray() : std::nullopt;
    if (!objects)
        return std::nullopt;
    std::vector<std::shared_ptr<KWApiAdItem>> items;
    for (const auto& object : *objects)
        items.push_back(std::dynamic_pointer_cast<KWApiAdItem>(object));
    return items;
}

bool KWApiDatastore::isKWSupportApiGeneralPastboard() const
{
    return KWOpenApiUtility::canOpenURL(platform::NSURL::URLWithString("mkwopensdkapiV2://"));
}
