#include "platform/uikit/CALayer.h"

#include "platform/uikit/UIImage.h"

#include <algorithm>

namespace platform {

std::shared_ptr<CALayer> CALayer::layer() { return std::shared_ptr<CALayer>(new CALayer()); }

CALayer::~CALayer()
{
    for (auto& sublayer : sublayers_)
        sublayer->superlayer_.reset();
}

CGPoint CALayer::position() const
{
    return { frame_.origin.x + frame_.size.width / 2, frame_.origin.y + frame_.size.height / 2 };
}

void CALayer::setPosition(CGPoint position)
{
    frame_.origin = { position.x - frame_.size.width / 2, position.y - frame_.size.height / 2 };
}

void CALayer::addSublayer(const std::shared_ptr<CALayer>& layer) { insertSublayer(layer, sublayers_.size()); }

void CALayer::insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t atIndex)
{
    if (!layer || layer.get() == this)
        return;
    // Keep the layer alive while it leaves its old place.
    const std::shared_ptr<CALayer> keep = layer;
    layer->removeFromSuperlayer();
    atIndex = std::min(atIndex, sublayers_.size());
    sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(atIndex), layer);
    layer->superlayer_ = weak_from_this();
}

void CALayer::removeFromSuperlayer()
{
    auto superlayer = superlayer_.lock();
    superlayer_.reset();
    if (!superlayer)
        return;
    auto& siblings = superlayer->sublayers_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [this](const auto& l) { return l.get() == this; }),
        siblings.end());
}

} // namespace platform
