#include "platform/foundation/NSJSONSerialization.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/foundation/Description.h"
#include "platform/foundation/Utf8.h"

namespace platform {

namespace {

constexpr int maximumDepth = 512;

NSError readError(std::string debugDescription)
{
    return NSError(NSCocoaErrorDomain, NSPropertyListReadCorruptError,
        { { NSLocalizedDescriptionKey, "The data couldn\u2019t be read because it isn\u2019t in the correct format." },
            { NSDebugDescriptionErrorKey, std::move(debugDescription) } });
}

NSError writeError(std::string debugDescription)
{
    return NSError(NSCocoaErrorDomain, NSPropertyListReadCorruptError,
        { { NSLocalizedDescriptionKey,
              "The data couldn\u2019t be written because it isn\u2019t in the correct format." },
            { NSDebugDescriptionErrorKey, std::move(debugDescription) } });
}

// The deepest nesting of arrays and objects, counted outside texts, so that a hostile body is
// refused before any of it is built.
int nestingDepth(std::string_view body)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

// Reals with an integral value are written without exponent as long as every digit is exact;
// others in the shortest form that reads back the same.
std::string realText(double real)
{
    char buffer[64];
    if (std::trunc(real) == real && std::fabs(real) < 1e17) {
        std::snprintf(buffer, sizeof buffer, "%.0f", real);
        return buffer;
    }
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, real);
    return std::string(buffer, result.ptr);
}

class Writer {
public:
    Writer(unsigned options)
        : pretty_(options & NSJSONWritingPrettyPrinted)
        , escapeSlashes_(!(options & NSJSONWritingWithoutEscapingSlashes))
    {
    }

    // Answers an empty text when the value is written; otherwise what was wrong.
    std::string write(const nlohmann::json& value, int depth)
    {
        if (depth > maximumDepth)
            return "Nesting too deep";
        switch (value.type()) {
        case nlohmann::json::value_t::null:
            out_ += "null";
            return {};
        case nlohmann::json::value_t::boolean:
            out_ += value.get<bool>() ? "true" : "false";
            return {};
        case nlohmann::json::value_t::number_integer:
            out_ += std::to_string(value.get<std::int64_t>());
            return {};
        case nlohmann::json::value_t::number_unsigned:
            out_ += std::to_string(value.get<std::uint64_t>());
            return {};
        case nlohmann::json::value_t::number_float: {
            const double real = value.get<double>();
            if (!std::isfinite(real))
                return "Invalid number value (" + describe(real) + ") in JSON write";
            out_ += realText(real);
            return {};
        }
        case nlohmann::json::value_t::string:
            return writeString(value.get_ref<const std::string&>());
        case nlohmann::json::value_t::array:
            return writeArray(value, depth);
        case nlohmann::json::value_t::object:
            return writeObject(value, depth);
        case nlohmann::json::value_t::binary:
        case nlohmann::json::value_t::discarded:
            return "Invalid type in JSON write";
        }
        return "Invalid type in JSON write";
    }

    std::string take() { return std::move(out_); }

private:
    void newline(int depth)
    {
        if (!pretty_)
            return;
        out_ += '\n';
        out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    std::string writeArray(const nlohmann::json& value, int depth)
    {
        out_ += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out_ += ',';
            first = false;
            newline(depth + 1);
            if (std::string problem = write(element, depth + 1); !problem.empty())
                return problem;
        }
        if (!value.empty())
            newline(depth);
        out_ += ']';
        return {};
    }

    std::string writeObject(const nlohmann::json& value, int depth)
    {
        out_ += '{';
        bool first = true;
        for (const auto& [key, element] : value.items()) {
            if (!first)
                out_ += ',';
            first = false;
            newline(depth + 1);
            if (std::string problem = writeString(key); !problem.empty())
                return problem;
            out_ += pretty_ ? " : " : ":";
            if (std::string problem = write(element, depth + 1); !problem.empty())
                return problem;
        }
        if (!value.empty())
            newline(depth);
        out_ += '}';
        return {};
    }

    std::string writeString(const std::string& text)
    {
        if (!detail::isValidUtf8(text))
            return "Invalid UTF-8 text in JSON write";
        out_ += '"';
        for (const char c : text) {
            switch (c) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '/':
                out_ += escapeSlashes_ ? "\\/" : "/";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\f':
                out_ += "\\f";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
                    out_ += buffer;
                } else {
                    out_ += c;
                }
            }
        }
        out_ += '"';
        return {};
    }

    bool pretty_;
    bool escapeSlashes_;
    std::string out_;
};

} // namespace

Result<nlohmann::json> NSJSONSerialization::JSONObjectWithData(std::string_view data, unsigned options)
{
    if (data.empty())
        return readError("Unable to parse empty data.");
    // The decoder checks the UTF-8 of texts only; the bytes between values must be valid too.
    std::string_view body = data;
    if (body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    if (!detail::isValidUtf8(body))
        return readError("Unable to convert data to string: the data is not valid UTF-8.");

    if (nestingDepth(body) > maximumDepth)
        return readError("Too many nested arrays or dictionaries.");
    nlohmann::json value = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (value.is_discarded())
        return readError("The data is not a single well-formed JSON value.");
    if (!(options & NSJSONReadingAllowFragments) && !value.is_object() && !value.is_array())
        return readError("JSON text did not start with array or object and option to allow fragments not set.");
    return value;
}

Result<nlohmann::json> NSJSONSerialization::JSONObjectWithData(std::span<const std::uint8_t> data, unsigned options)
{
    return JSONObjectWithData(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), options);
}

Result<std::string> NSJSONSerialization::dataWithJSONObject(const nlohmann::json& object, unsigned options)
{
    if (!(options & NSJSONWritingFragmentsAllowed) && !object.is_object() && !object.is_array())
        return writeError("Invalid top-level type in JSON write");
    Writer writer(options);
    if (std::string problem = writer.write(object, 0); !problem.empty())
        return writeError(std::move(problem));
    return writer.take();
}

bool NSJSONSerialization::isValidJSONObject(const nlohmann::json& object)
{
    return dataWithJSONObject(object).hasValue();
}

} // namespace platform
