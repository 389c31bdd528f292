#pragma once

// A posted notification: its name, the object that posted it (may be null) and a dictionary of
// details (a JSON object, or null when there are none).

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

struct NSNotification {
    std::string name;
    std::shared_ptr<void> object;
    nlohmann::json userInfo;
};

} // namespace platform
