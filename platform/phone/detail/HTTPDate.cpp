#include "platform/phone/detail/HTTPDate.h"

#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace platform::detail {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long daysFromCivil(long long year, unsigned month, unsigned day)
{
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

std::optional<unsigned> monthNumber(std::string_view token)
{
    static constexpr std::array<std::string_view, 12> names
        = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };
    if (token.size() < 3)
        return std::nullopt;
    std::string prefix;
    for (char c : token.substr(0, 3))
        prefix += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (unsigned i = 0; i < names.size(); ++i) {
        if (names[i] == prefix)
            return i + 1;
    }
    return std::nullopt;
}

bool allDigits(std::string_view token)
{
    if (token.empty())
        return false;
    for (char c : token) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

} // namespace

std::optional<double> parseHTTPDate(std::string_view text)
{
    // Tokens split at blanks, commas and dashes; the time keeps its colons.
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const bool separator
            = i == text.size() || text[i] == ' ' || text[i] == ',' || text[i] == '-' || text[i] == '\t';
        if (!separator)
            continue;
        if (i > start)
            tokens.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    std::optional<unsigned> day, month;
    std::optional<long long> year;
    std::optional<long long> secondsOfDay;
    for (std::string_view token : tokens) {
        if (token.find(':') != std::string_view::npos) {
            if (token.size() != 8 || token[2] != ':' || token[5] != ':' || !allDigits(token.substr(0, 2))
                || !allDigits(token.substr(3, 2)) || !allDigits(token.substr(6, 2)))
                return std::nullopt;
            const int hours = std::stoi(std::string(token.substr(0, 2)));
            const int minutes = std::stoi(std::string(token.substr(3, 2)));
            const int seconds = std::stoi(std::string(token.substr(6, 2)));
            if (hours > 23 || minutes > 59 || seconds > 60)
                return std::nullopt;
            secondsOfDay = hours * 3600LL + minutes * 60LL + seconds;
        } else if (allDigits(token)) {
            if (token.size() > 4)
                return std::nullopt;
            const long long number = std::stoll(std::string(token));
            if (!day && token.size() <= 2 && number >= 1 && number <= 31)
                day = static_cast<unsigned>(number);
            else if (!year)
                year = token.size() <= 2 ? (number < 70 ? 2000 + number : 1900 + number) : number;
            else
                return std::nullopt;
        } else if (!month) {
            month = monthNumber(token);
        }
    }
    if (!day || !month || !year || !secondsOfDay)
        return std::nullopt;
    return static_cast<double>(daysFromCivil(*year, *month, *day) * 86400 + *secondsOfDay);
}

} // namespace platform::detail
