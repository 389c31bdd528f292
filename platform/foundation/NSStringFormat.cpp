#include "platform/foundation/NSStringFormat.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/foundation/Description.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/Utf8.h"

namespace platform::detail {

namespace {

struct Directive {
    std::string flags;
    std::string width; // digits, after any "*" has been resolved
    std::string precision; // "" when none, else ".digits"
    std::string length; // hh h l ll q L z t j
    char conversion = 0;
};

class ArgumentReader {
public:
    explicit ArgumentReader(std::span<const FormatArgument> arguments)
        : arguments_(arguments)
    {
    }
    const FormatArgument& next()
    {
        static const FormatArgument absent;
        return index_ < arguments_.size() ? arguments_[index_++] : absent;
    }

private:
    std::span<const FormatArgument> arguments_;
    std::size_t index_ = 0;
};

long long readSigned(const FormatArgument& argument)
{
    switch (argument.kind) {
    case FormatArgument::Kind::Signed:
        return argument.integer;
    case FormatArgument::Kind::Unsigned:
        return static_cast<long long>(argument.uinteger);
    case FormatArgument::Kind::Real: {
        const double value = argument.real;
        if (std::isnan(value))
            return 0;
        if (value <= static_cast<double>(std::numeric_limits<long long>::min()))
            return std::numeric_limits<long long>::min();
        if (value >= static_cast<double>(std::numeric_limits<long long>::max()))
            return std::numeric_limits<long long>::max();
        return static_cast<long long>(value);
    }
    case FormatArgument::Kind::Json:
        return NSNumber::longLongValue(*argument.json);
    case FormatArgument::Kind::Pointer:
        return static_cast<long long>(reinterpret_cast<std::uintptr_t>(argument.pointer));
    case FormatArgument::Kind::Nil:
    case FormatArgument::Kind::Text:
        return 0;
    }
    return 0;
}

double readReal(const FormatArgument& argument)
{
    switch (argument.kind) {
    case FormatArgument::Kind::Real:
        return argument.real;
    case FormatArgument::Kind::Signed:
        return static_cast<double>(argument.integer);
    case FormatArgument::Kind::Unsigned:
        return static_cast<double>(argument.uinteger);
    case FormatArgument::Kind::Json:
        return NSNumber::doubleValue(*argument.json);
    case FormatArgument::Kind::Nil:
    case FormatArgument::Kind::Text:
    case FormatArgument::Kind::Pointer:
        return 0;
    }
    return 0;
}

std::string pointerText(const void* pointer)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx",
        static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
    return buffer;
}

std::string objectText(const FormatArgument& argument)
{
    switch (argument.kind) {
    case FormatArgument::Kind::Nil:
        return NSNilDescription;
    case FormatArgument::Kind::Signed:
        return std::to_string(argument.integer);
    case FormatArgument::Kind::Unsigned:
        return std::to_string(argument.uinteger);
    case FormatArgument::Kind::Real:
        return describe(argument.real);
    case FormatArgument::Kind::Text:
        return argument.text;
    case FormatArgument::Kind::Json:
        return describe(*argument.json);
    case FormatArgument::Kind::Pointer:
        return pointerText(argument.pointer);
    }
    return NSNilDescription;
}

template <class Value>
void appendPrintf(std::string& out, const std::string& spec, Value value)
{
    const int needed = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (needed <= 0)
        return;
    std::string buffer(static_cast<std::size_t>(needed) + 1, '\0');
    std::snprintf(buffer.data(), buffer.size(), spec.c_str(), value);
    buffer.resize(static_cast<std::size_t>(needed));
    out += buffer;
}

std::string cSpec(const Directive& spec, std::string_view length, char conversion)
{
    std::string text = "%";
    text += spec.flags;
    text += spec.width;
    text += spec.precision;
    text += length;
    text += conversion;
    return text;
}

bool isLong(const std::string& length)
{
    return length == "l" || length == "ll" || length == "q" || length == "z" || length == "t" || length == "j";
}

void appendSigned(std::string& out, const Directive& spec, long long value)
{
    if (spec.length == "hh")
        value = static_cast<signed char>(value);
    else if (spec.length == "h")
        value = static_cast<short>(value);
    else if (!isLong(spec.length))
        value = static_cast<std::int32_t>(value);
    appendPrintf(out, cSpec(spec, "ll", 'd'), value);
}

void appendUnsigned(std::string& out, const Directive& spec, unsigned long long value)
{
    if (spec.length == "hh")
        value = static_cast<unsigned char>(value);
    else if (spec.length == "h")
        value = static_cast<unsigned short>(value);
    else if (!isLong(spec.length))
        value = static_cast<std::uint32_t>(value);
    appendPrintf(out, cSpec(spec, "ll", spec.conversion), value);
}

void appendConversion(std::string& out, const Directive& spec, const FormatArgument& argument)
{
    switch (spec.conversion) {
    case '@':
        out += objectText(argument);
        return;
    case 'd':
    case 'i':
        appendSigned(out, spec, readSigned(argument));
        return;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
        appendUnsigned(out, spec, static_cast<unsigned long long>(readSigned(argument)));
        return;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
    case 'a':
    case 'A':
        appendPrintf(out, cSpec(spec, "", spec.conversion), readReal(argument));
        return;
    case 'c':
        appendPrintf(out, cSpec(spec, "", 'c'), static_cast<int>(static_cast<unsigned char>(readSigned(argument))));
        return;
    case 'C':
        appendUtf8(out, static_cast<char16_t>(readSigned(argument)));
        return;
    case 's':
    case 'S': {
        const std::string text = argument.kind == FormatArgument::Kind::Text ? argument.text : objectText(argument);
        appendPrintf(out, cSpec(spec, "", 's'), text.c_str());
        return;
    }
    case 'p':
        out += argument.kind == FormatArgument::Kind::Pointer ? pointerText(argument.pointer) : std::string("0x0");
        return;
    default:
        return;
    }
}

// Widths and precisions come from format texts, which may be damaged; a bounded one keeps the
// output a sensible size.
std::string boundedNumber(const std::string& digits)
{
    constexpr std::size_t maximum = 1024;
    if (digits.size() > 4 || std::stoul(digits) > maximum)
        return std::to_string(maximum);
    return digits;
}

bool isConversion(char c)
{
    static constexpr std::string_view conversions = "@diuxXofFeEgGaAcCsSp";
    return conversions.find(c) != std::string_view::npos;
}

} // namespace

std::string formatWithArguments(std::string_view format, std::span<const FormatArgument> arguments)
{
    ArgumentReader reader(arguments);
    std::string out;
    out.reserve(format.size());
    std::size_t pos = 0;
    while (pos < format.size()) {
        const char c = format[pos];
        if (c != '%') {
            out.push_back(c);
            ++pos;
            continue;
        }
        const std::size_t start = pos++;
        if (pos < format.size() && format[pos] == '%') {
            out.push_back('%');
            ++pos;
            continue;
        }
        Directive spec;
        while (pos < format.size() && std::string_view("-+ #0'").find(format[pos]) != std::string_view::npos)
            spec.flags.push_back(format[pos++]);
        if (pos < format.size() && format[pos] == '*') {
            long long width = static_cast<std::int32_t>(readSigned(reader.next()));
            if (width < 0) {
                spec.flags.push_back('-');
                width = -width;
            }
            spec.width = boundedNumber(std::to_string(width));
            ++pos;
        } else {
            while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9')
                spec.width.push_back(format[pos++]);
            if (!spec.width.empty())
                spec.width = boundedNumber(spec.width);
        }
        if (pos < format.size() && format[pos] == '.') {
            spec.precision = ".";
            ++pos;
            if (pos < format.size() && format[pos] == '*') {
                const long long precision = static_cast<std::int32_t>(readSigned(reader.next()));
                spec.precision = precision < 0 ? "" : "." + boundedNumber(std::to_string(precision));
                ++pos;
            } else {
                std::string digits;
                while (pos < format.size() && format[pos] >= '0' && format[pos] <= '9')
                    digits.push_back(format[pos++]);
                if (!digits.empty())
                    spec.precision += boundedNumber(digits);
            }
        }
        while (pos < format.size() && std::string_view("hlqLztj").find(format[pos]) != std::string_view::npos)
            spec.length.push_back(format[pos++]);
        if (pos >= format.size() || !isConversion(format[pos])) {
            // Not a conversion this formatter knows: the text stands as written.
            out.append(format.substr(start, pos - start));
            continue;
        }
        spec.conversion = format[pos++];
        appendConversion(out, spec, reader.next());
    }
    return out;
}

} // namespace platform::detail
