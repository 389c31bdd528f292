#include "src/KWApi/KWBaseReq.h"

std::shared_ptr<KWBaseReq> KWBaseReq::create() { return std::shared_ptr<KWBaseReq>(new KWBaseReq()); }
