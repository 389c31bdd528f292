#include "src/KWApi/KWBaseResp.h"

std::shared_ptr<KWBaseResp> KWBaseResp::create() { return std::shared_ptr<KWBaseResp>(new KWBaseResp()); }
