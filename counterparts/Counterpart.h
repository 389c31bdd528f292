#pragma once

// The install record of a counterpart application: what the simulator and the tests need to put
// it on a phone, take it off again, read what it did and steer its next answers. One record per
// counterpart (Natter, and the KW applications as they come); the simulator serves each under
// "/api/counterparts/<name>".
//
// The functions run on the main thread. The record holds the counterpart's log, which outlives
// the counterpart's processes and installations.

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/Result.h"

namespace platform {
class SimulatedPhone;
} // namespace platform

namespace counterparts {

struct Counterpart {
    // The name in the control API's path.
    std::string name;
    std::string bundleIdentifier;
    // Installs it (again); its log starts a new installation.
    std::function<platform::Result<void>(platform::SimulatedPhone&)> install;
    // Its log as JSON, with {"installed"} first.
    std::function<nlohmann::json(bool installed)> describe;
    // Steers its next answers; an error text for a request it does not take, which changes
    // nothing.
    std::function<std::optional<std::string>(const nlohmann::json&)> configure;
};

} // namespace counterparts
