#pragma once

// The statistics module's version and the numeric comparison of version texts it uses (the
// platform's numeric string search: runs of digits compare as numbers, "1.10" above "1.9", and a
// text that is a prefix of the other is the smaller one).

#include <string_view>

namespace STANTOVersion {

inline constexpr char kSdkVersion[] = "1.4.1";

// Negative, 0 or positive as `a` orders before, with or after `b`.
int compare(std::string_view a, std::string_view b);

} // namespace STANTOVersion
