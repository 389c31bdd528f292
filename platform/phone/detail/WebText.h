#pragma once

// Small text operations of the headless web view: resolving a link or a redirect's Location
// against the page's address (RFC 3986, section 5), and reading a page's title.

#include <optional>
#include <string>
#include <string_view>

namespace platform::detail {

// The absolute address `reference` names when found on the page at `base`. Nothing when `base`
// has no scheme and `reference` is relative.
std::optional<std::string> resolveURLReference(std::string_view base, std::string_view reference);

// The text of the document's first <title> element: character references decoded, runs of white
// space made one blank, trimmed. Nothing when there is no title element.
std::optional<std::string> documentTitleOfHTML(std::string_view html);

} // namespace platform::detail
