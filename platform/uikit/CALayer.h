#pragma once

// The look of a view beyond its frame and colour, and extra drawn layers. Every view owns one
// layer that carries its background colour, opacity, hidden flag, clipping (masksToBounds),
// corner radius and border; a view's geometry lives in the view, so a view's own layer keeps no
// frame of its own. Layers added with addSublayer (a ring, a spinner's image, a selection bar)
// have their own frame in their superlayer's coordinates and draw above the view's own content
// and below its subviews. Layers hold their sublayers strongly and their superlayer weakly.
//
// Nothing here draws or interpolates: the simulator draws layers from these properties.

#include "platform/uikit/CGGeometry.h"
#include "platform/uikit/UIColor.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

class UIImage;
class CAAnimation;

class CALayer : public std::enable_shared_from_this<CALayer> {
public:
    static std::shared_ptr<CALayer> layer();
    virtual ~CALayer();
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;

    CGRect frame() const { return frame_; }
    void setFrame(const CGRect& frame) { frame_ = frame; }
    CGRect bounds() const { return { {}, frame_.size }; }
    CGPoint position() const;
    void setPosition(CGPoint position);

    std::optional<UIColor> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<UIColor> color) { backgroundColor_ = color; }
    CGFloat cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(CGFloat radius) { cornerRadius_ = radius; }
    CGFloat borderWidth() const { return borderWidth_; }
    void setBorderWidth(CGFloat width) { borderWidth_ = width; }
    UIColor borderColor() const { return borderColor_; }
    void setBorderColor(const UIColor& color) { borderColor_ = color; }
    bool masksToBounds() const { return masksToBounds_; }
    void setMasksToBounds(bool masks) { masksToBounds_ = masks; }
    float opacity() const { return opacity_; }
    void setOpacity(float opacity) { opacity_ = opacity; }
    bool isHidden() const { return hidden_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }

    // An image shown filling the layer's bounds.
    const std::shared_ptr<const UIImage>& contents() const { return contents_; }
    void setContents(std::shared_ptr<const UIImage> image) { contents_ = std::move(image); }

    std::optional<UIColor> shadowColor() const { return shadowColor_; }
    void setShadowColor(std::optional<UIColor> color) { shadowColor_ = color; }
    float shadowOpacity() const { return shadowOpacity_; }
    void setShadowOpacity(float opacity) { shadowOpacity_ = opacity; }
    CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(CGSize offset) { shadowOffset_ = offset; }
    CGFloat shadowRadius() const { return shadowRadius_; }
    void setShadowRadius(CGFloat radius) { shadowRadius_ = radius; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Property keys whose implicit animation the layer's owner switched off (an action of null).
    // Changes take effect at once here anyway; the keys are kept for inspection.
    const std::set<std::string>& disabledActionKeys() const { return disabledActionKeys_; }
    void setDisabledActionKeys(std::set<std::string> keys) { disabledActionKeys_ = std::move(keys); }

    // Sublayers, back to front.
    const std::vector<std::shared_ptr<CALayer>>& sublayers() const { return sublayers_; }
    std::shared_ptr<CALayer> superlayer() const { return superlayer_.lock(); }
    // Adding a layer that is already a sublayer moves it to the front.
    void addSublayer(const std::shared_ptr<CALayer>& layer);
    void insertSublayer(const std::shared_ptr<CALayer>& layer, std::size_t atIndex);
    void removeFromSuperlayer();

    // Explicit animations (CALayerAnimations.cpp), timed on the main run loop by
    // UIAnimationRegistry; adding one under a key that runs replaces (interrupts) it.
    void addAnimation(const std::shared_ptr<CAAnimation>& animation, const std::string& key);
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;
    // The opacity the layer shows at this moment, which lags the model value while a fade runs.
    float presentationOpacity() const;

protected:
    CALayer() = default;

private:
    CGRect frame_;
    std::optional<UIColor> backgroundColor_;
    CGFloat cornerRadius_ = 0;
    CGFloat borderWidth_ = 0;
    UIColor borderColor_ = UIColor::blackColor();
    bool masksToBounds_ = false;
    float opacity_ = 1;
    bool hidden_ = false;
    bool opaque_ = false;
    std::shared_ptr<const UIImage> contents_;
    std::optional<UIColor> shadowColor_;
    float shadowOpacity_ = 0;
    CGSize shadowOffset_ { 0, -3 };
    CGFloat shadowRadius_ = 3;
    std::string name_;
    std::set<std::string> disabledActionKeys_;
    std::vector<std::shared_ptr<CALayer>> sublayers_;
    std::weak_ptr<CALayer> superlayer_;
};

} // namespace platform
