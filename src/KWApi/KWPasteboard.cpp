/*
 * Every board here reads its whole item, changes it in memory and writes it back, under a type
 * equal to the board's name. Object boards write one keyed archive straight to their named
 * pasteboard, or to the general one for the `ByGeneralPastboard` pair. List boards go through
 * `KWDataArray`: `dataArray` unarchives the outer list, a change edits it, and `store` writes the
 * new archive. An item that cannot be read gives an empty result, never an error. A board that
 * cannot be opened makes reads empty and writes do nothing.
 */
#include "src/KWApi/KWPasteboard.h"

#include "platform/device/NSKeyedUnarchiver.h"
#include "platform/device/UIPasteboard.h"
#include "src/KWApi/KWApiLog.h"
#include "src/KWApi/KWApiMessage.h"
#include "src/KWApi/KWPluginMetadata.h"

// Works on a copy of the items and writes back only when some representation was erased, so a
// board without the type is never rewritten.
void KWPasteboard::removeType(const std::shared_ptr<platform::UIPasteboard>& board, const std::string& type)
{
    if (!board)
        return;
    auto items = board->items();
    bool changed = false;
    for (auto item = items.begin(); item != items.end();) {
        if (item->erase(type) > 0)
            changed = true;
        // Erasing hands back the next iterator, so the loop advances only in the other branch. An
        // item that was already empty is dropped from the copy too, but that reaches the
        // pasteboard only if something else changed.
        item = item->empty() ? items.erase(item) : std::next(item);
    }
    if (changed)
        board->setItems(std::move(items));
}

std::shared_ptr<platform::UIPasteboard> KWPasteboard::board() const
{
    auto board = platform::UIPasteboard::pasteboardWithName(name_, true);
    // The persistence flag is set only when it is missing, so opening an existing board again
    // writes nothing.
    if (board && !board->isPersistent())
        board->setPersistent(true);
    return board;
}

std::optional<std::string> KWPasteboard::read() const
{
    const auto pasteboard = board();
    return pasteboard ? pasteboard->dataForPasteboardType(name_) : std::nullopt;
}

void KWPasteboard::write(const std::string& bytes) const
{
    // When the board cannot be opened, the bytes are dropped without a report.
    if (const auto pasteboard = board())
        pasteboard->setData(bytes, name_);
}

void KWPasteboard::clear()
{
    // Both pasteboards are cleared because `setObjectByGeneralPastboard` puts the same type on the
    // general one.
    removeType(board(), name_);
    removeType(platform::UIPasteboard::generalPasteboard(), name_);
}

std::shared_ptr<KWObjectPasteboard> KWObjectPasteboard::initWithName(std::string name)
{
    return std::shared_ptr<KWObjectPasteboard>(new KWObjectPasteboard(std::move(name)));
}

void KWObjectPasteboard::setObject(const std::shared_ptr<const platform::NSCoding>& object)
{
    // A null object or a failed archive leaves the board's current item in place.
    if (!object)
        return;
    auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(object);
    if (!bytes.hasError())
        write(bytes.value());
}

void KWObjectPasteboard::setObject(const nlohmann::json& dictionary)
{
    auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(dictionary);
    if (!bytes.hasError())
        write(bytes.value());
}

std::shared_ptr<platform::NSCoding> KWObjectPasteboard::object() const
{
    // Registration runs before every unarchive here, so a read never depends on another path
    // having called it first.
    registerKWApiArchiveClasses();
    const auto bytes = read();
    return bytes ? platform::NSKeyedUnarchiver::unarchivedObject(*bytes, allowedClasses(), kKWApiArchiveMaxBytes)
                 : nullptr;
}

std::optional<nlohmann::json> KWObjectPasteboard::plainObject() const
{
    const auto bytes = read();
    // A property-list read, so the board's allow-list of classes takes no part.
    return bytes ? platform::NSKeyedUnarchiver::unarchivedPropertyList(*bytes, kKWApiArchiveMaxBytes) : std::nullopt;
}

void KWObjectPasteboard::setObjectByGeneralPastboard(const nlohmann::json& dictionary)
{
    auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(dictionary);
    // The general pasteboard gets the item under the board's name as its type; the named
    // pasteboard is not touched.
    if (!bytes.hasError())
        platform::UIPasteboard::generalPasteboard()->setData(bytes.value(), name());
}

std::optional<nlohmann::json> KWObjectPasteboard::objectFromGeneralPastboard() const
{
    const auto bytes = platform::UIPasteboard::generalPasteboard()->dataForPasteboardType(name());
    return bytes ? platform::NSKeyedUnarchiver::unarchivedPropertyList(*bytes, kKWApiArchiveMaxBytes) : std::nullopt;
}

std::shared_ptr<KWArrayPasteboard> KWArrayPasteboard::initWithName(std::string name)
{
    return std::shared_ptr<KWArrayPasteboard>(new KWArrayPasteboard(std::move(name)));
}

std::shared_ptr<KWDataArray> KWArrayPasteboard::dataArray() const
{
    registerKWApiArchiveClasses();
    const auto bytes = read();
    if (!bytes)
        return nullptr;
    // Only the outer `KWDataArray` is allowed at this stage. Its entries are unarchived later, in
    // `objectArray`, with the board's own allow-list.
    return platform::NSKeyedUnarchiver::unarchivedObjectOfClass<KWDataArray>(*bytes, { "KWDataArray" },
        kKWApiArchiveMaxBytes);
}

void KWArrayPasteboard::store(const KWDataArray& array) const
{
    // A non-owning pointer with an empty deleter lends the caller's array to the archiver for this
    // call only; nothing is freed when it goes.
    auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(
        std::shared_ptr<const platform::NSCoding>(&array, [](const platform::NSCoding*) {}));
    if (!bytes.hasError())
        write(bytes.value());
}

std::optional<KWArrayPasteboard::Objects> KWArrayPasteboard::objectArray() const
{
    const auto array = dataArray();
    if (!array)
        return std::nullopt;
    return array->objectArray(allowedClasses());
}

void KWArrayPasteboard::addObject(const std::shared_ptr<const platform::NSCoding>& object)
{
    if (!object)
        return;
    auto array = dataArray();
    // A second `read` tells an empty board from an unreadable one. Only the unreadable case is
    // logged, and it is then replaced by a fresh list.
    if (!array && read())
        KWAPI_LOG("KWArrayPasteboard addobject exception %@", std::string("unreadable list"));
    // The old item is cleared from both pasteboards before the new list is stored. Example: a
    // board holding unreadable bytes logs once, is cleared, and ends with a list of one object.
    clear();
    if (!array)
        array = KWDataArray::arrayWithObjectArray({});
    array->addObject(object);
    store(*array);
}

void KWArrayPasteboard::replaceObjectAtIndex(long index, const std::shared_ptr<const platform::NSCoding>& object)
{
    if (!object)
        return;
    auto array = dataArray();
    // An empty list or an index outside it writes nothing, so a replace never grows the list.
    if (!array || array->count() == 0 || !array->replaceObjectAtIndex(index, object))
        return;
    store(*array);
}

bool KWArrayPasteboard::removeObjectAtIndex(long index)
{
    auto array = dataArray();
    if (!array) {
        if (read())
            KWAPI_LOG("KWArrayPasteboard addobject exception %@", std::string("unreadable list"));
        return false;
    }
    if (!array->removeObjectAtIndex(index))
        return false;
    // The shortened list is written back whole. Example: removing index 1 from three entries
    // stores two, the old third now at index 1.
    store(*array);
    return true;
}
