#include "platform/foundation/Description.h"

#include <cmath>
#include <cstdio>

namespace platform {

namespace {

bool needsQuotes(const std::string& text)
{
    if (text.empty())
        return true;
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
            || c == '.' || c == '/';
        if (!plain)
            return true;
    }
    return false;
}

std::string quoted(const std::string& text)
{
    if (!needsQuotes(text))
        return text;
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

void describeInto(std::string& out, const nlohmann::json& value, int depth);

void indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 4, ' '); }

void describeNested(std::string& out, const nlohmann::json& value, int depth)
{
    if (value.is_string())
        out += quoted(value.get_ref<const std::string&>());
    else
        describeInto(out, value, depth);
}

void describeInto(std::string& out, const nlohmann::json& value, int depth)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
        out += NSNullDescription;
        return;
    case nlohmann::json::value_t::boolean:
        out += value.get<bool>() ? "1" : "0";
        return;
    case nlohmann::json::value_t::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        return;
    case nlohmann::json::value_t::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        return;
    case nlohmann::json::value_t::number_float:
        out += describe(value.get<double>());
        return;
    case nlohmann::json::value_t::string:
        out += value.get_ref<const std::string&>();
        return;
    case nlohmann::json::value_t::array: {
        out += "(\n";
        std::size_t i = 0;
        for (const auto& element : value) {
            indent(out, depth + 1);
            describeNested(out, element, depth + 1);
            out += ++i < value.size() ? ",\n" : "\n";
        }
        indent(out, depth);
        out += ")";
        return;
    }
    case nlohmann::json::value_t::object: {
        out += "{\n";
        for (const auto& [key, element] : value.items()) {
            indent(out, depth + 1);
            out += quoted(key);
            out += " = ";
            describeNested(out, element, depth + 1);
            out += ";\n";
        }
        indent(out, depth);
        out += "}";
        return;
    }
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
        out += NSNilDescription;
        return;
    }
}

} // namespace

std::string describe(const nlohmann::json& value)
{
    std::string out;
    describeInto(out, value, 0);
    return out;
}

std::string describe(const std::optional<nlohmann::json>& value)
{
    return value ? describe(*value) : std::string(NSNilDescription);
}

std::string describe(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";
    char buffer[64];
    const int length = std::snprintf(buffer, sizeof buffer, "%.16g", value);
    std::string text(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
    // Reals are written with a point whatever locale the process runs in.
    for (char& c : text) {
        if (c == ',')
            c = '.';
    }
    return text;
}

} // namespace platform
