#include "platform/uikit/CAShapeLayer.h"

namespace platform {

std::shared_ptr<CAShapeLayer> CAShapeLayer::layer() { return std::shared_ptr<CAShapeLayer>(new CAShapeLayer()); }

} // namespace platform
