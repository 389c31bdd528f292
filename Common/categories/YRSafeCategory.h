#pragma once

// Accessors that never fail, for reading decoded service replies and for editing the collections
// built from them. Each does what the platform's plain operation of the same name does, but a
// missing key, a JSON null, a value of the wrong type, an index out of range or an absent argument
// yields nothing (std::nullopt, 0, false, or no change) instead of a failure.
//
// Values are decoded JSON (`nlohmann::json`); an absent object is `std::nullopt`, while the JSON
// null is a present value, as the platform's null object is. Indices and counts are the phone's
// unsigned 32-bit integers; where an index is called negative it is read as a signed 32-bit
// integer. Text positions count UTF-16 code units.
//
//   int code = YRSafeCategory::integerForKeySafe(reply, "code");   // 0 for `null`, `[]`, "abc"
//   auto msg = YRSafeCategory::stringForKeySafe(reply, "msg");    // std::nullopt when not a text
//
// Stateless; runs on the caller's thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/NSRange.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableView.h"

namespace YRSafeCategory {

using Key = std::optional<std::string_view>;
using Object = std::optional<nlohmann::json>;

// Arrays.
Object arrayWithObjectSafe(const Object& object);
Object objectAtIndexSafe(const nlohmann::json& array, std::uint32_t index);
// The receiver with the object appended; an absent object gives an unchanged copy.
nlohmann::json arrayByAddingObjectSafe(const nlohmann::json& array, const Object& object);
void addObjectSafe(nlohmann::json& array, const Object& object);
void insertObjectSafe(nlohmann::json& array, const Object& object, std::uint32_t atIndex);
void replaceObjectAtIndexSafe(nlohmann::json& array, std::uint32_t index, const Object& withObject);
void removeObjectAtIndexSafe(nlohmann::json& array, std::uint32_t index);

// Dictionaries. A receiver that is not a JSON object reads as an empty dictionary.
Object dictionaryWithObjectSafe(const Object& object, Key forKey);
Object objectForKeySafe(const nlohmann::json& dictionary, Key key);
std::optional<std::string> stringForKeySafe(const nlohmann::json& dictionary, Key key);
Object numberForKeySafe(const nlohmann::json& dictionary, Key key);
std::int32_t integerForKeySafe(const nlohmann::json& dictionary, Key key);
bool boolForKeySafe(const nlohmann::json& dictionary, Key key);
Object arrayForKeySafe(const nlohmann::json& dictionary, Key key);
// Decoded arrays are always mutable here, so this answers as `arrayForKeySafe`.
Object mutableArrayForKeySafe(const nlohmann::json& dictionary, Key key);
Object dictionaryForKeySafe(const nlohmann::json& dictionary, Key key);
void setObjectSafe(nlohmann::json& dictionary, const Object& object, Key forKey);

// Tables: reloads the given rows that exist, in their order; the others are left out.
void reloadRowsAtIndexPathsSafe(const std::shared_ptr<platform::UITableView>& tableView,
    const std::vector<platform::NSIndexPath>& indexPaths, platform::UITableViewRowAnimation withRowAnimation);

// Texts.
std::optional<std::string> substringFromIndexSafe(std::string_view text, std::uint32_t index);
std::optional<std::string> substringToIndexSafe(std::string_view text, std::uint32_t index);
std::optional<std::string> substringWithRangeSafe(std::string_view text, platform::NSRange range);
// An absent replacement yields std::nullopt, as a range that starts past the text does.
std::optional<std::string> stringByReplacingCharactersInRangeSafe(std::string_view text, platform::NSRange range,
    std::optional<std::string_view> withString);

// Value getters. The ones both the text and the number families carry (double, float, int,
// integer, long long, bool) read a text as a text and a number as a number, so a reply value can
// be read without knowing which the service sent; the number-only ones read 0 from a text. Any
// other value (null, array, dictionary, absent) reads 0 or false.
#define YR_SAFE_GETTER(Type, name)                                                                                     \
    Type name(const nlohmann::json& value);                                                                            \
    Type name(const Object& value);
#define YR_SAFE_TEXT_GETTER(Type, name)                                                                                \
    YR_SAFE_GETTER(Type, name)                                                                                         \
    Type name(const std::string& text);                                                                                \
    Type name(const std::optional<std::string>& text);

YR_SAFE_TEXT_GETTER(double, doubleValueSafe)
YR_SAFE_TEXT_GETTER(float, floatValueSafe)
YR_SAFE_TEXT_GETTER(std::int32_t, intValueSafe)
YR_SAFE_TEXT_GETTER(long, integerValueSafe)
YR_SAFE_TEXT_GETTER(long long, longLongValueSafe)
YR_SAFE_TEXT_GETTER(bool, boolValueSafe)
YR_SAFE_GETTER(std::int8_t, charValueSafe)
YR_SAFE_GETTER(std::uint8_t, unsignedCharValueSafe)
YR_SAFE_GETTER(std::int16_t, shortValueSafe)
YR_SAFE_GETTER(std::uint16_t, unsignedShortValueSafe)
YR_SAFE_GETTER(std::uint32_t, unsignedIntValueSafe)
YR_SAFE_GETTER(long, longValueSafe)
YR_SAFE_GETTER(unsigned long, unsignedLongValueSafe)
YR_SAFE_GETTER(unsigned long long, unsignedLongLongValueSafe)
YR_SAFE_GETTER(unsigned long, unsignedIntegerValueSafe)

#undef YR_SAFE_TEXT_GETTER
#undef YR_SAFE_GETTER

} // namespace YRSafeCategory
