#include "login/KPLoginCustomInfo.h"

std::shared_ptr<KPLoginCustomInfo> KPLoginCustomInfo::create() { return std::make_shared<KPLoginCustomInfo>(); }
