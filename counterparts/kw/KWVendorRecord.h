#pragma once

// The install record of the KW vendor's applications (KW and Orchard): installing with the
// schemes of the log's profile, and installing again when a profile change comes through
// `configure` while the application is installed on the phone it was last installed on.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "counterparts/Counterpart.h"
#include "counterparts/kw/KWApplication.h"
#include "platform/phone/PhoneApplication.h"

namespace counterparts::kw {

Counterpart vendorCounterpart(std::string name, std::string bundleIdentifier, std::shared_ptr<KWAppLog> log,
    std::vector<std::string> profiles, std::function<platform::PhoneApplication()> makeApplication);

} // namespace counterparts::kw
