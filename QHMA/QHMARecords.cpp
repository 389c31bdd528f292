/*
 * Converts page-view and click records to and from JSON dictionaries through one table per record
 * type that pairs each member with its key. Two templates walk a table: one fills a fresh record
 * from a dictionary, the other builds the dictionary with its "typ" tag, so both records follow
 * the same rules and differ only in table and tag.
 */
#include "QHMA/QHMAClObject.h"
#include "QHMA/QHMAPVObject.h"

#include <utility>

#include "platform/foundation/Description.h"

namespace {

// A record field and the key of its dictionary form, in the record's declaration order.
template <class Record>
using QHMARecordField = std::pair<std::optional<std::string> Record::*, const char*>;

// A record field with no entry here is neither read by initWihtDictionary nor written by
// dictionary().
const QHMARecordField<QHMAPVObject> kQHMAPVFields[] = {
    { &QHMAPVObject::currentPageUrl, "ctp" },
    { &QHMAPVObject::previousPageUrl, "ref" },
    { &QHMAPVObject::pin, "pin" },
    { &QHMAPVObject::loadTime, "ldt" },
    { &QHMAPVObject::lon, "lon" },
    { &QHMAPVObject::lat, "lat" },
    { &QHMAPVObject::uidCat, "uct" },
    { &QHMAPVObject::currentPageParams, "par" },
    { &QHMAPVObject::referParam, "rpr" },
    { &QHMAPVObject::skuID, "sku" },
    { &QHMAPVObject::ordID, "ord" },
    { &QHMAPVObject::shopID, "shp" },
    { &QHMAPVObject::preSession, "psn" },
};

const QHMARecordField<QHMAClObject> kQHMAClFields[] = {
    { &QHMAClObject::currentPageUrl, "ctp" },
    { &QHMAClObject::currentPageParams, "par" },
    { &QHMAClObject::pin, "pin" },
    { &QHMAClObject::skuID, "sku" },
    { &QHMAClObject::ordID, "ord" },
    { &QHMAClObject::shopID, "shp" },
    { &QHMAClObject::clstagID, "cls" },
    { &QHMAClObject::clstagParams, "clp" },
    { &QHMAClObject::clstagDirectionUrl, "tar" },
};

template <class Record, std::size_t N>
void qhmaRecordFill(Record& record, const QHMARecordField<Record> (&fields)[N], const nlohmann::json& dictionary)
{
    for (const auto& [field, key] : fields) {
        // A dictionary that is not an object, such as null or an array, sets every field to "", so
        // a filled record has no unset field and its dictionary() never emits the nil text.
        if (!dictionary.is_object() || !dictionary.contains(key))
            record.*field = "";
        else if (dictionary[key].is_string())
            record.*field = dictionary[key].template get<std::string>();
        else
            record.*field = platform::describe(dictionary[key]);
    }
}

template <class Record, std::size_t N>
nlohmann::json qhmaRecordDictionary(const Record& record, const QHMARecordField<Record> (&fields)[N], const char* type)
{
    nlohmann::json dictionary = { { "typ", type } };
    // Only a field never set falls back to the nil text; a field set to "" stays "".
    for (const auto& [field, key] : fields)
        dictionary[key] = (record.*field).value_or(platform::NSNilDescription);
    return dictionary;
}

} // namespace

// The constructor is private, so std::make_shared cannot reach it and the record is built with new
// inside the class.
std::shared_ptr<QHMAPVObject> QHMAPVObject::create() { return std::shared_ptr<QHMAPVObject>(new QHMAPVObject()); }

std::shared_ptr<QHMAPVObject> QHMAPVObject::initWihtDictionary(const nlohmann::json& dictionary)
{
    auto record = create();
    qhmaRecordFill(*record, kQHMAPVFields, dictionary);
    return record;
}

nlohmann::json QHMAPVObject::dictionary() const { return qhmaRecordDictionary(*this, kQHMAPVFields, "pv"); }

std::shared_ptr<QHMAClObject> QHMAClObject::create() { return std::shared_ptr<QHMAClObject>(new QHMAClObject()); }

std::shared_ptr<QHMAClObject> QHMAClObject::initWihtDictionary(const nlohmann::json& dictionary)
{
    auto record = create();
    qhmaRecordFill(*record, kQHMAClFields, dictionary);
    return record;
}

nlohmann::json QHMAClObject::dictionary() const { return qhmaRecordDictionary(*this, kQHMAClFields, "cl"); }
