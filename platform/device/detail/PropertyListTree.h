#pragma once

// libplist's own trees, for the keyed archiver and unarchiver. An archive holds several nodes per
// value (the value, its UID, the container's reference arrays); going through a JSON copy of the
// whole archive costs more than the archive itself, so both walk or build the tree directly and
// use the codec's conversions only for the plain values in it. A node is libplist's `plist_t`.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/Result.h"

namespace platform::detail {

using PropertyListNode = void*;

struct PropertyListNodeFree {
    void operator()(void* node) const;
};
using PropertyListTree = std::unique_ptr<void, PropertyListNodeFree>;

// The tree of binary or XML bytes, after the same limits the codec's reader checks; empty when
// the bytes are not a property list or exceed the limits.
PropertyListTree propertyListTreeWithData(const std::string& data);
// The plain value of a node and everything under it, as the codec reads it; false with `why`
// for a text that is not UTF-8 or a node nested too deeply.
bool propertyListValueOfNode(PropertyListNode node, nlohmann::json& out, std::string& why);
// The node of a plain value, as the codec writes it; empty with `why` for a value that has no
// property-list form.
PropertyListTree propertyListNodeOfValue(const nlohmann::json& value, std::string& why);
// Visits an array's entries in order. libplist answers an entry of a parsed array by index only by
// counting from the first one, so long arrays are walked, never indexed.
void forEachPropertyListArrayItem(PropertyListNode array, const std::function<void(PropertyListNode)>& visit);
// The bytes of a tree in the binary form.
Result<std::string> binaryDataWithPropertyListTree(PropertyListNode root);
// Whether the codec writes a text: valid UTF-8 without NUL.
bool propertyListTextIsWritable(const std::string& text);
// The codec's own failure to write, for a writer that finds a value it cannot write.
NSError propertyListWriteError(const std::string& why);

} // namespace platform::detail
