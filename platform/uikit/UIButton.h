#pragma once

// A control that shows a title and an image, each chosen by the control's state (a value set for
// the exact state, else the normal state's), over an optional background image that fills it.
// The title is a UILabel and the image a UIImageView among the button's subviews, so they show
// and measure like any other label and image view; the background image is an image view at the
// back.
//
// Layout of the content: the content rectangle is the bounds less contentEdgeInsets. The image and
// the title sit side by side as one group, aligned in it by the content alignments; each is then
// placed within the content rectangle less its own edge insets, so insets of (0, a, 0, -a) move an
// element a points to the right. An image larger than its space is scaled down to fit, keeping its
// proportions; the title takes the width left beside the image and is cut in the middle.

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"

#include <map>
#include <optional>
#include <string>

namespace platform {

class UIImage;
class UIImageView;
class UILabel;

enum UIButtonType {
    UIButtonTypeCustom = 0,
    UIButtonTypeSystem = 1,
    UIButtonTypeDetailDisclosure = 2,
    UIButtonTypeInfoLight = 3,
    UIButtonTypeInfoDark = 4,
    UIButtonTypeContactAdd = 5,
    UIButtonTypeRoundedRect = UIButtonTypeSystem,
};

class UIButton : public UIControl {
public:
    static std::shared_ptr<UIButton> buttonWithType(UIButtonType buttonType);
    // initWithFrame: a custom button.
    static std::shared_ptr<UIButton> create(const CGRect& frame = CGRectZero);

    UIButtonType buttonType() const { return buttonType_; }

    void setTitle(std::optional<std::string> title, UIControlState state);
    std::optional<std::string> titleForState(UIControlState state) const;
    void setTitleColor(std::optional<UIColor> color, UIControlState state);
    std::optional<UIColor> titleColorForState(UIControlState state) const;
    void setImage(std::shared_ptr<const UIImage> image, UIControlState state);
    std::shared_ptr<const UIImage> imageForState(UIControlState state) const;
    void setBackgroundImage(std::shared_ptr<const UIImage> image, UIControlState state);
    std::shared_ptr<const UIImage> backgroundImageForState(UIControlState state) const;

    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    UIColor currentTitleColor() const;
    std::shared_ptr<const UIImage> currentImage() const { return imageForState(state()); }
    std::shared_ptr<const UIImage> currentBackgroundImage() const { return backgroundImageForState(state()); }

    const std::shared_ptr<UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    // The view showing the background image, or null when the button has none.
    const std::shared_ptr<UIImageView>& backgroundImageView() const { return backgroundImageView_; }

    UIEdgeInsets contentEdgeInsets() const { return contentEdgeInsets_; }
    void setContentEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets titleEdgeInsets() const { return titleEdgeInsets_; }
    void setTitleEdgeInsets(const UIEdgeInsets& insets);
    UIEdgeInsets imageEdgeInsets() const { return imageEdgeInsets_; }
    void setImageEdgeInsets(const UIEdgeInsets& insets);
    bool adjustsImageWhenHighlighted() const { return adjustsImageWhenHighlighted_; }
    void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImageWhenHighlighted_ = adjusts; }
    bool showsTouchWhenHighlighted() const { return showsTouchWhenHighlighted_; }
    void setShowsTouchWhenHighlighted(bool shows) { showsTouchWhenHighlighted_ = shows; }

    CGRect contentRectForBounds(const CGRect& bounds) const;
    CGRect imageRectForContentRect(const CGRect& contentRect) const;
    CGRect titleRectForContentRect(const CGRect& contentRect) const;

    CGSize sizeThatFits(CGSize size) override;
    void layoutSubviews() override;

protected:
    explicit UIButton(UIButtonType buttonType)
        : buttonType_(buttonType)
    {
    }
    void initWithFrame(const CGRect& frame) override;
    void stateDidChange() override;

private:
    template <class T>
    static std::optional<T> lookup(const std::map<UIControlState, T>& values, UIControlState state);
    void updateContent();
    CGSize imageSizeWithin(CGSize space) const;
    CGSize titleSize() const;

    UIButtonType buttonType_ = UIButtonTypeCustom;
    std::map<UIControlState, std::optional<std::string>> titles_;
    std::map<UIControlState, std::optional<UIColor>> titleColors_;
    std::map<UIControlState, std::shared_ptr<const UIImage>> images_;
    std::map<UIControlState, std::shared_ptr<const UIImage>> backgroundImages_;
    std::shared_ptr<UILabel> titleLabel_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UIImageView> backgroundImageView_;
    UIEdgeInsets contentEdgeInsets_;
    UIEdgeInsets titleEdgeInsets_;
    UIEdgeInsets imageEdgeInsets_;
    bool adjustsImageWhenHighlighted_ = true;
    bool showsTouchWhenHighlighted_ = false;
};

} // namespace platform
