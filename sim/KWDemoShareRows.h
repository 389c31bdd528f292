#pragma once

// "KW接口"'s share row: the SDK web share opened directly, so that a person reaches KW's share page
// in the library's own window whatever the open platform's web-view switch says (the promoter
// application reaches it only when the switch is on, or KW cannot take the share).

#include <string>

#include "sim/KWDemoRows.h"

namespace sim {

// A news object with a picture but no picture address: the page offers to upload the picture.
// Answers the send code ("0" when the window opened).
std::string kwDemoSdkWebShare(const KWDemoCalls& calls);

} // namespace sim
