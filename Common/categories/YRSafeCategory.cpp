/*
 * Implements the guarded collection, table and text operations over decoded JSON. Array operations
 * share isInside, dictionary reads share find, and text operations share clampedRange. Each guard
 * yields an empty result, or leaves the receiver untouched, where the plain operation would fail.
 * The integer and bool reads by key first find the value and then hand it to the value getters, so
 * a key read and a direct value read agree.
 */
#include "Common/categories/YRSafeCategory.h"

#include "platform/foundation/Description.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringNumbers.h"
#include "platform/foundation/NSStringUTF16.h"

namespace YRSafeCategory {

namespace {

// Reinterprets the unsigned index as a signed 32-bit number. For example, 0xFFFFFFFF reads as −1,
// and any index of 2^31 or more counts as negative.
bool isNegative(std::uint32_t index) { return static_cast<std::int32_t>(index) < 0; }

bool isInside(const nlohmann::json& array, std::uint32_t index)
{
    // A non-array receiver or an index equal to the size answers false. For example, index 3 in a
    // three-element array is outside.
    return array.is_array() && !isNegative(index) && index < array.size();
}

// The stored value, or nothing when the receiver is not a dictionary or holds no such key.
const nlohmann::json* find(const nlohmann::json& dictionary, Key key)
{
    // An absent key answers nothing, as does a receiver that is not an object. A stored JSON null
    // is found and returned as a present value.
    if (!key || !dictionary.is_object())
        return nullptr;
    const auto it = dictionary.find(*key);
    return it == dictionary.end() ? nullptr : &*it;
}

// A range's end measured without the phone's 32-bit wrap: a sum past the largest index reaches
// past any text, so it is cut at the text's end like any other long range.
platform::NSRange clampedRange(platform::NSRange range, unsigned long textLength)
{
    // Example: location 5 and length 100 in a text of 8 gives end 105 > 8, so length becomes 3. A
    // length so large that the sum wraps gives an end below the location and is cut the same way.
    // This relies on location ≤ textLength, which both callers check first.
    const unsigned long end = range.location + range.length;
    if (end > textLength || end < range.location)
        range.length = textLength - range.location;
    return range;
}

} // namespace

Object arrayWithObjectSafe(const Object& object)
{
    if (!object)
        return std::nullopt;
    // The object becomes the only element, so a JSON null object gives [null].
    return nlohmann::json::array({ *object });
}

Object objectAtIndexSafe(const nlohmann::json& array, std::uint32_t index)
{
    if (!isInside(array, index))
        return std::nullopt;
    return array[index];
}

nlohmann::json arrayByAddingObjectSafe(const nlohmann::json& array, const Object& object)
{
    // A receiver that is not an array starts from an empty array, so the result is always an
    // array.
    nlohmann::json result = array.is_array() ? array : nlohmann::json::array();
    if (object)
        result.push_back(*object);
    return result;
}

void addObjectSafe(nlohmann::json& array, const Object& object)
{
    if (!object || !array.is_array())
        return;
    array.push_back(*object);
}

void insertObjectSafe(nlohmann::json& array, const Object& object, std::uint32_t atIndex)
{
    if (!object || !array.is_array())
        return;
    // Compared unsigned on purpose: a "negative" index lies past the end and appends.
    if (atIndex < array.size())
        array.insert(array.begin() + atIndex, *object);
    else
        addObjectSafe(array, object);
}

void replaceObjectAtIndexSafe(nlohmann::json& array, std::uint32_t index, const Object& withObject)
{
    if (!withObject || !isInside(array, index))
        return;
    // The slot is overwritten in place, so the array's size does not change.
    array[index] = *withObject;
}

void removeObjectAtIndexSafe(nlohmann::json& array, std::uint32_t index)
{
    if (!isInside(array, index))
        return;
    // Erases by position, shifting later elements down by one.
    array.erase(index);
}

Object dictionaryWithObjectSafe(const Object& object, Key forKey)
{
    if (!object || !forKey)
        return std::nullopt;
    nlohmann::json dictionary = nlohmann::json::object();
    // Object keys are std::string, so the view is copied into one.
    dictionary[std::string(*forKey)] = *object;
    return dictionary;
}

Object objectForKeySafe(const nlohmann::json& dictionary, Key key)
{
    if (const nlohmann::json* value = find(dictionary, key))
        return *value;
    return std::nullopt;
}

std::optional<std::string> stringForKeySafe(const nlohmann::json& dictionary, Key key)
{
    const nlohmann::json* value = find(dictionary, key);
    if (!value)
        return std::nullopt;
    if (value->is_string())
        return value->get<std::string>();
    // A number answers its description text, so 12 reads as "12". A null, array or object answers
    // nothing.
    if (platform::NSNumber::isNumber(*value))
        return platform::describe(*value);
    return std::nullopt;
}

Object numberForKeySafe(const nlohmann::json& dictionary, Key key)
{
    const nlohmann::json* value = find(dictionary, key);
    if (!value)
        return std::nullopt;
    if (platform::NSNumber::isNumber(*value))
        return *value;
    // A text is parsed with the platform's doubleValue and returned as a JSON number, so "3.5"
    // gives 3.5.
    if (value->is_string())
        return nlohmann::json(platform::NSString::doubleValue(value->get_ref<const std::string&>()));
    return std::nullopt;
}

std::int32_t integerForKeySafe(const nlohmann::json& dictionary, Key key)
{
    const nlohmann::json* value = find(dictionary, key);
    // integerValueSafe already yields a 32-bit reading, so this cast keeps the value. An absent
    // key reads 0.
    return value ? static_cast<std::int32_t>(integerValueSafe(*value)) : 0;
}

bool boolForKeySafe(const nlohmann::json& dictionary, Key key)
{
    const nlohmann::json* value = find(dictionary, key);
    // An absent key reads false; otherwise the value goes through boolValueSafe, so a text and a
    // number can both answer true.
    return value && boolValueSafe(*value);
}

Object arrayForKeySafe(const nlohmann::json& dictionary, Key key)
{
    const nlohmann::json* value = find(dictionary, key);
    if (!value || !value->is_array())
        return std::nullopt;
    return *value;
}

Object mutableArrayForKeySafe(const nlohmann::json& dictionary, Key key) { return arrayForKeySafe(dictionary, key); }

Object dictionaryForKeySafe(const nlohmann::json& dictionary, Key key)
{
    const nlohmann::json* value = find(dictionary, key);
    if (!value || !value->is_object())
        return std::nullopt;
    return *value;
}

void setObjectSafe(nlohmann::json& dictionary, const Object& object, Key forKey)
{
    if (!object || !forKey)
        return;
    // A null receiver becomes an empty object first, so setting on a default-built json works. Any
    // other non-object receiver is left unchanged.
    if (dictionary.is_null())
        dictionary = nlohmann::json::object();
    if (!dictionary.is_object())
        return;
    dictionary[std::string(*forKey)] = *object;
}

void reloadRowsAtIndexPathsSafe(const std::shared_ptr<platform::UITableView>& tableView,
    const std::vector<platform::NSIndexPath>& indexPaths, platform::UITableViewRowAnimation withRowAnimation)
{
    if (!tableView)
        return;
    // The section count is read once. Row counts are queried per index path, each in its own
    // section.
    const long sections = tableView->numberOfSections();
    std::vector<platform::NSIndexPath> existing;
    for (const platform::NSIndexPath& indexPath : indexPaths) {
        if (indexPath.section() < 0 || indexPath.section() >= sections)
            continue;
        if (indexPath.row() < 0 || indexPath.row() >= tableView->numberOfRowsInSection(indexPath.section()))
            continue;
        existing.push_back(indexPath);
    }
    // The reload is issued even when no path survived, with an empty list.
    tableView->reloadRowsAtIndexPaths(existing, withRowAnimation);
}

std::optional<std::string> substringFromIndexSafe(std::string_view text, std::uint32_t index)
{
    // A negative index answers the whole text.
    if (isNegative(index))
        return std::string(text);
    return platform::NSString::substringFromIndex(text, index);
}

std::optional<std::string> substringToIndexSafe(std::string_view text, std::uint32_t index)
{
    // A negative index answers nothing. An index at or past the end answers the whole text, so
    // "abc" with index 5 gives "abc".
    if (isNegative(index))
        return std::nullopt;
    if (index < platform::NSString::length(text))
        return platform::NSString::substringToIndex(text, index);
    return std::string(text);
}

std::optional<std::string> substringWithRangeSafe(std::string_view text, platform::NSRange range)
{
    const unsigned long length = platform::NSString::length(text);
    // A location equal to the length passes and yields an empty text. For example, range {4, 2} on
    // a 4-unit text is clamped to length 0.
    if (range.location > length)
        return std::nullopt;
    return platform::NSString::substringWithRange(text, clampedRange(range, length));
}

std::optional<std::string> stringByReplacingCharactersInRangeSafe(std::string_view text, platform::NSRange range,
    std::optional<std::string_view> withString)
{
    const unsigned long length = platform::NSString::length(text);
    // The location test runs before clampedRange, which needs location ≤ length.
    if (!withString || range.location > length)
        return std::nullopt;
    return platform::NSString::stringByReplacingCharactersInRange(text, clampedRange(range, length), *withString);
}

} // namespace YRSafeCategory
