#pragma once

// Small text operations of the headless web view: resolving a link or a redirect's Location
// against the page's address (RFC 3986, section 5), reading a page's title, and reading the plain
// form of a page the web view shows: its body's text and its links, in order.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::detail {

// The absolute address `reference` names when found on the page at `base`. Nothing when `base`
// has no scheme and `reference` is relative.
std::optional<std::string> resolveURLReference(std::string_view base, std::string_view reference);

// The text of the document's first <title> element: character references decoded, runs of white
// space made one blank, trimmed. Nothing when there is no title element.
std::optional<std::string> documentTitleOfHTML(std::string_view html);

// One piece of a page's plain form: a run of text (plain, a heading or a list item), a link (its
// text and its href as written), a picture (its src as written and its alt text) or an input
// field (its value as text, its type and placeholder).
enum class WebPageBlockKind { Text, Heading, ListItem, Link, Picture, Field };

struct WebPageBlock {
    std::string text;
    std::optional<std::string> href;
    WebPageBlockKind kind = WebPageBlockKind::Text;
    int headingLevel = 0; // 1 to 6 for a heading
    std::optional<std::string> src;
    // An input field's type, lower case ("text" when the page names none), and its placeholder.
    std::string inputType;
    std::optional<std::string> placeholder;
};

// The page's body as text runs, links and pictures: markup dropped, the head, scripts and styles
// skipped, character references decoded, white space collapsed; block elements (p, div, br, li,
// tr, h1-h6, form, table) end a text run. A run inside h1-h6 is a heading of that level, one inside
// li a list item (and so is a link there). A link without text shows its href; an <a> without
// href is text. An <img> with a src is a picture block of its own, its alt as text. An <input> one
// types into (text, tel, number, email, url, search, password) is a field block of its own; other
// inputs (hidden, buttons, boxes) show nothing, as a form without scripts does nothing with them.
std::vector<WebPageBlock> plainBlocksOfHTML(std::string_view html);

} // namespace platform::detail
