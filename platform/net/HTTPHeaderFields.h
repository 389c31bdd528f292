#pragma once

// Header fields of a request or a response. Field names compare without regard to case, as HTTP
// wants, while the spelling first given is the one kept and sent: setting "content-type" on a
// request that holds "Content-Type" replaces the value and keeps "Content-Type".

#include <map>
#include <string>
#include <string_view>

namespace platform {

struct CaseInsensitiveLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

using HTTPHeaderFields = std::map<std::string, std::string, CaseInsensitiveLess>;

} // namespace platform
