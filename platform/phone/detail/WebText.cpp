#include "platform/phone/detail/WebText.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

namespace platform::detail {

namespace {

struct Reference {
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

Reference split(std::string_view text)
{
    Reference parts;
    if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
        parts.fragment = text.substr(hash + 1);
        text = text.substr(0, hash);
    }
    if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
        parts.query = text.substr(question + 1);
        text = text.substr(0, question);
    }
    const std::size_t colon = text.find(':');
    const std::size_t slash = text.find('/');
    if (colon != std::string_view::npos && colon > 0 && (slash == std::string_view::npos || colon < slash)
        && std::isalpha(static_cast<unsigned char>(text[0]))) {
        parts.scheme = text.substr(0, colon);
        text = text.substr(colon + 1);
    }
    if (text.starts_with("//")) {
        text.remove_prefix(2);
        const std::size_t end = text.find('/');
        parts.authority = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end);
    }
    parts.path = text;
    return parts;
}

std::string removeDotSegments(std::string_view path)
{
    std::vector<std::string> output;
    const bool absolute = path.starts_with('/');
    std::size_t start = absolute ? 1 : 0;
    bool trailingSlash = false;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view segment = path.substr(start, end - start);
        trailingSlash = false;
        if (segment == ".") {
            trailingSlash = true;
        } else if (segment == "..") {
            if (!output.empty())
                output.pop_back();
            trailingSlash = true;
        } else {
            output.emplace_back(segment);
        }
        start = end + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (i > 0)
            result += '/';
        result += output[i];
    }
    if (trailingSlash && !result.ends_with('/'))
        result += '/';
    return result;
}

std::string join(const Reference& parts)
{
    std::string text;
    if (parts.scheme)
        text += std::string(*parts.scheme) + ":";
    if (parts.authority)
        text += "//" + std::string(*parts.authority);
    text += parts.path;
    if (parts.query)
        text += "?" + std::string(*parts.query);
    if (parts.fragment)
        text += "#" + std::string(*parts.fragment);
    return text;
}

void appendUTF8(std::string& out, unsigned long code)
{
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string decodeCharacterReferences(std::string_view text)
{
    static constexpr std::pair<std::string_view, std::string_view> named[] = {
        { "amp", "&" },
        { "lt", "<" },
        { "gt", ">" },
        { "quot", "\"" },
        { "apos", "'" },
        { "nbsp", "\xC2\xA0" },
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t semicolon = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        if (semicolon == std::string_view::npos || semicolon - i > 10) {
            out += text[i];
            continue;
        }
        const std::string_view name = text.substr(i + 1, semicolon - i - 1);
        bool decoded = false;
        if (name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            const std::string_view digits = name.substr(hex ? 2 : 1);
            unsigned long code = 0;
            const auto [end, error]
                = std::from_chars(digits.data(), digits.data() + digits.size(), code, hex ? 16 : 10);
            if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size()) {
                appendUTF8(out, code);
                decoded = true;
            }
        } else {
            for (const auto& [entity, replacement] : named) {
                if (entity == name) {
                    out += replacement;
                    decoded = true;
                    break;
                }
            }
        }
        if (decoded)
            i = semicolon;
        else
            out += text[i];
    }
    return out;
}

std::size_t findCaseInsensitive(std::string_view text, std::string_view needle, std::size_t from)
{
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
        needle.begin(), needle.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

} // namespace

std::optional<std::string> resolveURLReference(std::string_view base, std::string_view reference)
{
    const Reference ref = split(reference);
    if (ref.scheme) {
        Reference target = ref;
        const std::string path = removeDotSegments(ref.path);
        target.path = path;
        return join(target);
    }
    const Reference baseParts = split(base);
    if (!baseParts.scheme)
        return std::nullopt;
    Reference target;
    std::string path;
    target.scheme = baseParts.scheme;
    if (ref.authority) {
        target.authority = ref.authority;
        path = removeDotSegments(ref.path);
        target.query = ref.query;
    } else {
        target.authority = baseParts.authority;
        if (ref.path.empty()) {
            path = std::string(baseParts.path);
            target.query = ref.query ? ref.query : baseParts.query;
        } else {
            if (ref.path.starts_with('/')) {
                path = removeDotSegments(ref.path);
            } else {
                std::string merged;
                if (baseParts.authority && baseParts.path.empty()) {
                    merged = "/" + std::string(ref.path);
                } else {
                    const std::size_t slash = baseParts.path.rfind('/');
                    merged = (slash == std::string_view::npos ? std::string()
                                                              : std::string(baseParts.path.substr(0, slash + 1)))
                        + std::string(ref.path);
                }
                path = removeDotSegments(merged);
            }
            target.query = ref.query;
        }
    }
    target.path = path;
    target.fragment = ref.fragment;
    return join(target);
}

std::optional<std::string> documentTitleOfHTML(std::string_view html)
{
    std::size_t open = findCaseInsensitive(html, "<title", 0);
    while (open != std::string_view::npos) {
        const char after = open + 6 < html.size() ? html[open + 6] : '\0';
        if (after == '>' || after == ' ' || after == '\t' || after == '\n' || after == '\r')
            break;
        open = findCaseInsensitive(html, "<title", open + 6);
    }
    if (open == std::string_view::npos)
        return std::nullopt;
    const std::size_t contentStart = html.find('>', open);
    if (contentStart == std::string_view::npos)
        return std::nullopt;
    std::size_t contentEnd = findCaseInsensitive(html, "</title", contentStart + 1);
    if (contentEnd == std::string_view::npos)
        contentEnd = html.size();
    const std::string decoded = decodeCharacterReferences(html.substr(contentStart + 1, contentEnd - contentStart - 1));
    std::string title;
    bool pendingBlank = false;
    for (char c : decoded) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            pendingBlank = !title.empty();
            continue;
        }
        if (pendingBlank)
            title += ' ';
        pendingBlank = false;
        title += c;
    }
    return title;
}

namespace {

// Appends text to a run, white space collapsed to single blanks.
void appendCollapsed(std::string& run, std::string_view text)
{
    for (char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (blank) {
            if (!run.empty() && run.back() != ' ')
                run += ' ';
            continue;
        }
        run += c;
    }
}

std::string trimmedRun(std::string run)
{
    while (!run.empty() && run.back() == ' ')
        run.pop_back();
    std::size_t start = 0;
    while (start < run.size() && run[start] == ' ')
        ++start;
    return run.substr(start);
}

std::string lowercased(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The value of an attribute inside a start tag's text (after its name), quoted or not.
std::optional<std::string> attributeOfTag(std::string_view tag, std::string_view name)
{
    std::size_t at = 0;
    while ((at = findCaseInsensitive(tag, name, at)) != std::string_view::npos) {
        const bool startsWord = at == 0 || std::isspace(static_cast<unsigned char>(tag[at - 1]));
        std::size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (!startsWord || i >= tag.size() || tag[i] != '=') {
            at += name.size();
            continue;
        }
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])))
            ++i;
        if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
            const char quote = tag[i];
            const std::size_t end = tag.find(quote, i + 1);
            return decodeCharacterReferences(
                tag.substr(i + 1, (end == std::string_view::npos ? tag.size() : end) - i - 1));
        }
        std::size_t end = i;
        while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>')
            ++end;
        return decodeCharacterReferences(tag.substr(i, end - i));
    }
    return std::nullopt;
}

bool isBlockElement(std::string_view name)
{
    static constexpr std::string_view blocks[] = { "p", "div", "br", "li", "ul", "ol", "tr", "table", "form", "h1",
        "h2", "h3", "h4", "h5", "h6", "section", "header", "footer", "hr" };
    return std::find(std::begin(blocks), std::end(blocks), name) != std::end(blocks);
}

WebPageBlock pageBlock(std::string text, std::optional<std::string> href, WebPageBlockKind kind, int headingLevel,
    std::optional<std::string> src)
{
    WebPageBlock block;
    block.text = std::move(text);
    block.href = std::move(href);
    block.kind = kind;
    block.headingLevel = headingLevel;
    block.src = std::move(src);
    return block;
}

// The input types a person types into; the others (hidden, checkbox, submit, file...) are not
// shown by the plain form.
bool isTypedInInputType(std::string_view type)
{
    static constexpr std::string_view typed[] = { "", "text", "tel", "number", "email", "url", "search", "password" };
    return std::find(std::begin(typed), std::end(typed), type) != std::end(typed);
}

} // namespace

std::vector<WebPageBlock> plainBlocksOfHTML(std::string_view html)
{
    std::vector<WebPageBlock> blocks;
    std::string run;
    std::optional<WebPageBlock> link;
    // What the text being read belongs to: a heading, a list item, or plain text.
    WebPageBlockKind runKind = WebPageBlockKind::Text;
    int headingLevel = 0;
    auto endRun = [&] {
        std::string text = trimmedRun(std::move(run));
        run.clear();
        if (!text.empty())
            blocks.push_back(pageBlock(std::move(text), std::nullopt, runKind, headingLevel, std::nullopt));
    };
    auto endLink = [&blocks, &link] {
        if (!link)
            return;
        std::string text = trimmedRun(std::move(link->text));
        link->text = text.empty() ? *link->href : std::move(text);
        blocks.push_back(std::move(*link));
        link.reset();
    };
    // Where the body starts, when the page has one: the head's texts are not shown.
    std::size_t i = 0;
    if (const std::size_t body = findCaseInsensitive(html, "<body", 0); body != std::string_view::npos)
        i = body;
    while (i < html.size()) {
        if (html[i] != '<') {
            const std::size_t next = std::min(html.find('<', i), html.size());
            const std::string text = decodeCharacterReferences(html.substr(i, next - i));
            appendCollapsed(link ? link->text : run, text);
            i = next;
            continue;
        }
        if (html.substr(i, 4) == "<!--") {
            const std::size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const std::size_t close = html.find('>', i);
        if (close == std::string_view::npos)
            break;
        std::string_view tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        const bool endTag = tag.starts_with('/');
        if (endTag)
            tag.remove_prefix(1);
        std::size_t nameEnd = 0;
        while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd])))
            ++nameEnd;
        const std::string name = lowercased(tag.substr(0, nameEnd));
        if (!endTag && (name == "script" || name == "style" || name == "head" || name == "title")) {
            const std::size_t end = findCaseInsensitive(html, "</" + name, i);
            const std::size_t endClose = end == std::string_view::npos ? end : html.find('>', end);
            i = endClose == std::string_view::npos ? html.size() : endClose + 1;
            continue;
        }
        if (name == "a") {
            if (endTag) {
                endLink();
            } else if (auto href = attributeOfTag(tag.substr(nameEnd), "href")) {
                endLink();
                endRun();
                const auto kind
                    = runKind == WebPageBlockKind::ListItem ? WebPageBlockKind::ListItem : WebPageBlockKind::Link;
                link = pageBlock(std::string(), std::move(href), kind, 0, std::nullopt);
            }
            continue;
        }
        if (name == "img" && !endTag) {
            if (auto src = attributeOfTag(tag.substr(nameEnd), "src"); src && !src->empty()) {
                endLink();
                endRun();
                std::string alt = trimmedRun(attributeOfTag(tag.substr(nameEnd), "alt").value_or(""));
                blocks.push_back(pageBlock(std::move(alt), std::nullopt, WebPageBlockKind::Picture, 0, std::move(src)));
            }
            continue;
        }
        if (name == "input" && !endTag) {
            const std::string_view attributes = tag.substr(nameEnd);
            const std::string type = lowercased(trimmedRun(attributeOfTag(attributes, "type").value_or("text")));
            if (isTypedInInputType(type)) {
                endLink();
                endRun();
                WebPageBlock field = pageBlock(attributeOfTag(attributes, "value").value_or(""), std::nullopt,
                    WebPageBlockKind::Field, 0, std::nullopt);
                field.inputType = type.empty() ? "text" : type;
                field.placeholder = attributeOfTag(attributes, "placeholder");
                blocks.push_back(std::move(field));
            }
            continue;
        }
        if (isBlockElement(name)) {
            if (link)
                appendCollapsed(link->text, " ");
            else
                endRun();
            const bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
            if (heading || name == "li") {
                runKind = endTag ? WebPageBlockKind::Text
                    : heading    ? WebPageBlockKind::Heading
                                 : WebPageBlockKind::ListItem;
                headingLevel = !endTag && heading ? name[1] - '0' : 0;
            } else if (name == "ul" || name == "ol" || name == "p" || name == "div") {
                runKind = WebPageBlockKind::Text;
                headingLevel = 0;
            }
        }
    }
    endLink();
    endRun();
    return blocks;
}

} // namespace platform::detail
