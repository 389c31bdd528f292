#pragma once

// The KW library's small translucent banner: an image and a line of text, side by side and centred
// together, on a rounded dark background. A presentation fades it in, keeps it for a while and
// fades it out; the caller adds it to its view beforehand and removes it afterwards (the banner
// never adds or removes itself). The head-image editor shows its progress and results in one.
//
// The fade-in and fade-out are view animations of `currentOpacity`; the pause between them is a
// delayed block that keeps the banner alive until it runs. An animation cut short (its layer's
// animations removed) ends the presentation there: `isAnimating` then stays YES, and the
// completion never runs. Main thread only.
//
//   auto banner = UINotifyView::initWithImage(image, "设置成功");
//   view->addSubview(banner);
//   banner->presentWithDuration(1, 0.5, view, [] { ... });

#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class UIImage;
class UIImageView;
class UILabel;
} // namespace platform

class UINotifyView : public platform::UIView {
public:
    static constexpr float kDestinationOpacity = 0.75f;
    static constexpr float kRoundness = 10;
    static constexpr double kFontSize = 14;

    // Origin (0, 0), 280 × 45 points.
    static platform::CGRect defaultFrame();
    // A hidden banner of the default frame with the image and the text, its three subviews added
    // (background, image, text) and laid out.
    static std::shared_ptr<UINotifyView> initWithImage(std::shared_ptr<const platform::UIImage> image,
        std::optional<std::string> text);
    static std::shared_ptr<UINotifyView> notifyViewWithImage(std::shared_ptr<const platform::UIImage> image,
        std::optional<std::string> text);

    // Fades in over `speed` seconds, stays `duration` seconds, fades out over `speed` seconds, then
    // runs the completion. `inView` is not used: the caller has added the banner already.
    void presentWithDuration(float duration, float speed, const std::shared_ptr<platform::UIView>& inView,
        std::function<void()> completion);
    // After `delay` seconds, fades out over `speed` seconds, clears `isAnimating` and runs the
    // completion.
    void fadeAfter(double delay, float speed, std::function<void()> completion);

    bool bordered() const { return bordered_; }
    void setBordered(bool bordered) { bordered_ = bordered; }
    bool isAnimating() const { return isAnimating_; }
    float destinationOpacity() const { return destinationOpacity_; }
    void setDestinationOpacity(float opacity) { destinationOpacity_ = opacity; }
    float currentOpacity() const { return currentOpacity_; }
    // Above 0: image and text fully opaque; otherwise both hidden. The background is black at the
    // opacity.
    void setCurrentOpacity(float opacity);
    const std::shared_ptr<const platform::UIImage>& image() const { return image_; }
    void setImage(std::shared_ptr<const platform::UIImage> image);
    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text);
    float roundness() const { return roundness_; }
    void setRoundness(float roundness);
    const platform::UIColor& borderColor() const { return borderColor_; }
    void setBorderColor(const platform::UIColor& color);

    // Each made on first use.
    std::shared_ptr<platform::UIView> backgroundView();
    std::shared_ptr<platform::UIImageView> imageView();
    std::shared_ptr<platform::UILabel> textLabel();

    // Image and text side by side, centred together; the label as high as the banner.
    void ajustTextAndImagePosition();

protected:
    UINotifyView() = default;

private:
    bool bordered_ = false;
    bool isAnimating_ = false;
    float destinationOpacity_ = kDestinationOpacity;
    float currentOpacity_ = 0;
    std::shared_ptr<const platform::UIImage> image_;
    float roundness_ = kRoundness;
    platform::UIColor borderColor_ = platform::UIColor::clearColor();
    std::optional<std::string> text_;
    std::shared_ptr<platform::UIView> backgroundView_;
    std::shared_ptr<platform::UIImageView> imageView_;
    std::shared_ptr<platform::UILabel> textLabel_;
};
