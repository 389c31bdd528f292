/*
 * Builds a tile from an image view, a caption label and a transparent custom button laid over
 * both. The button's touch-up-inside goes to the weak delegate, which is handed the tile itself.
 * Tiles must come from create: build reads the frame and gives the button the tile, already held
 * by a shared_ptr, as its target. The setters rely on the subviews that build makes.
 */
#include "Common/widgets/ShareButton.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

std::shared_ptr<ShareButton> ShareButton::create(const platform::CGRect& frame, platform::CGSize imageSize)
{
    std::shared_ptr<ShareButton> tile(new ShareButton());
    tile->initWithFrame(frame);
    tile->build(imageSize);
    return tile;
}

void ShareButton::build(platform::CGSize imageSize)
{
    const platform::CGFloat width = frame().size.width;
    // For a tile 80 wide with a 50-point icon, x = (80 - 50) / 2 = 15.
    iconIV_ = platform::UIImageView::create({ (width - imageSize.width) / 2, 0, imageSize.width, imageSize.height });
    iconIV_->setBackgroundColor(platform::UIColor::clearColor());
    addSubview(iconIV_);

    // The caption starts 8 points below the icon, is 12 points high and spans the full tile width.
    titleLab_ = platform::UILabel::create({ 0, imageSize.height + 8, width, 12 });
    titleLab_->setBackgroundColor(platform::UIColor::clearColor());
    titleLab_->setTextColor(platform::UIColor::rgb255(129, 129, 129));
    titleLab_->setFont(platform::UIFont::systemFontOfSize(12));
    titleLab_->setTextAlignment(platform::NSTextAlignmentCenter);
    titleLab_->setText("");
    addSubview(titleLab_);

    // Added last, so it lies over the icon and caption and takes taps on the whole tile. It keeps
    // the bounds it had when build ran.
    auto button = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    button->setFrame(bounds());
    button->setBackgroundColor(platform::UIColor::clearColor());
    const auto self = sharedAs<ShareButton>();
    button->addTarget(self, &ShareButton::clickedShareBtnDown, platform::UIControlEventTouchDown);
    button->addTarget(self, &ShareButton::clickedShareBtn, platform::UIControlEventTouchUpInside);
    addSubview(button);
}

void ShareButton::setShareViewText(const std::string& text) { titleLab_->setText(text); }

void ShareButton::setShareViewImage(const std::string& imageName, const std::string& highlightedImageName)
{
    normalImage_ = platform::UIImage::imageNamed(imageName);
    // An empty second name keeps any highlight image set earlier.
    if (!highlightedImageName.empty())
        highlightImage_ = platform::UIImage::imageNamed(highlightedImageName);
    iconIV_->setImage(normalImage_);
}

void ShareButton::clickedShareBtn()
{
    // With no live delegate a tap does nothing.
    if (auto listener = delegate_.lock())
        listener->clickedShareButton(sharedAs<ShareButton>());
}
