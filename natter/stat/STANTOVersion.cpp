/*
 * Compares two version texts one character at a time. Where both sides stand at a digit, their
 * whole runs of digits are compared as numbers. The first difference decides, and when one text
 * runs out first, the one with characters left orders after.
 */
#include "natter/stat/STANTOVersion.h"

namespace {

bool stantoIsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

int STANTOVersion::compare(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (stantoIsDigit(a[i]) && stantoIsDigit(b[j])) {
            // Leading zeros do not count; a longer run of significant digits is the larger number.
            while (i < a.size() && a[i] == '0')
                ++i;
            while (j < b.size() && b[j] == '0')
                ++j;
            size_t endA = i;
            size_t endB = j;
            while (endA < a.size() && stantoIsDigit(a[endA]))
                ++endA;
            while (endB < b.size() && stantoIsDigit(b[endB]))
                ++endB;
            // With leading zeros skipped, the run lengths decide first: "10" against "9" is 2
            // against 1, so "1.10" orders after "1.9". Likewise "1.02" ties with "1.2".
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            // Runs of equal length compare as text, which for digits is numeric order. All-zero
            // runs are empty here and tie.
            if (const int order = a.substr(i, endA - i).compare(b.substr(j, endB - j)); order != 0)
                return order < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        ++i;
        ++j;
    }
    // One text is used up, so "1.2" orders before "1.2.0".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}
