#pragma once

// "KW接口"'s "设置头像" row: the album picker, then the facade's head-image editor for the photo
// picked. An empty album first gets the application's two demo photos, saved as any application
// saves pictures, so that a person has something to pick.

#include <string>

#include "sim/KWDemoRows.h"

namespace sim {

std::string kwDemoHeadPicture(const KWDemoCalls& calls);

} // namespace sim
