/*
 * Declares how a street product is read: every property reads a reply key of its own name. Both
 * tables are built once, on the first call, and returned by reference.
 */
#include "Common/models/StreetItem.h"

std::shared_ptr<StreetItem> StreetItem::create() { return std::shared_ptr<StreetItem>(new StreetItem()); }

const std::vector<platform::MTLProperty<StreetItem>>& StreetItem::properties()
{
    // The prices are floats, so a reply price such as 19.9 is held as the nearest float.
    static const std::vector<platform::MTLProperty<StreetItem>> table {
        { "wareId", &StreetItem::wareId_ },
        { "wareName", &StreetItem::wareName_ },
        { "image", &StreetItem::image_ },
        { "url", &StreetItem::url_ },
        { "qhPrice", &StreetItem::qhPrice_ },
        { "mPrice", &StreetItem::mPrice_ },
    };
    return table;
}

const std::map<std::string, std::string>& StreetItem::JSONKeyPathsByPropertyKey()
{
    static const std::map<std::string, std::string> keys {
        { "wareId", "wareId" },
        { "wareName", "wareName" },
        { "image", "image" },
        { "url", "url" },
        { "qhPrice", "qhPrice" },
        { "mPrice", "mPrice" },
    };
    return keys;
}
