#pragma once

// Orchard, the KW vendor's timeline application on the phone. Its home "果园动态" lists the posts
// of the signed-in user 10001 from the KW open platform, newest first (KW's "分享到果园" puts them
// there). Every address it is opened with (its login and command schemes) is recorded and shown on
// a plain screen with "返回". Its profile decides which schemes it registers: "full" or "old". The
// log is KW's kind (KWAppLog) and outlives its processes. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "counterparts/Counterpart.h"
#include "counterparts/kw/KWApplication.h"
#include "platform/phone/PhoneApplication.h"

namespace counterparts {

inline constexpr char OrchardBundleIdentifier[] = "fieldlark.counterpart.orchard";
inline constexpr char OrchardDisplayName[] = "果园";

// The schemes Orchard registers under `profile`; empty for a profile it does not have.
std::vector<std::string> orchardSchemes(const std::string& profile);

platform::PhoneApplication orchardApplication(std::shared_ptr<KWAppLog> log);

// Orchard's install record; a profile change through `configure` installs it again, as KW's does.
Counterpart orchardCounterpart(std::string profile = "full", std::shared_ptr<KWAppLog> log = nullptr);

} // namespace counterparts
