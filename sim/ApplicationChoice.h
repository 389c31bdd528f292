#pragma once

// Which application the simulator installs: the real one when the build has it (its own install
// record: bundle identifier, versions, URL schemes, images and delegate), else the simulator's
// stand-in (see StandInApplication.h).

#include "platform/phone/PhoneApplication.h"

namespace sim {

bool hasFieldlarkApplication();
// Only when hasFieldlarkApplication().
platform::PhoneApplication fieldlarkApplication();

} // namespace sim
