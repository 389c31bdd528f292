/*
 * Builds a full-screen overlay with two layers: a dimmed backdrop that closes on a tap, and a
 * white panel that starts just below the screen. The panel holds the title, one icon button and
 * caption per item, a divider and a cancel button. show slides the panel up to contentViewFrame_
 * and puts the overlay on the key window; closeView slides it back down and removes it once the
 * slide ends. Item buttons report their index to selectBlock_ through their tags. closing_ makes
 * sure that only the first of the closing paths runs.
 */
#include "Common/widgets/QHPopUpButton.h"

#include "Common/widgets/MyButton.h"
#include "platform/dispatch/WeakCallback.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"

namespace {

platform::UIColor popUpGrey() { return platform::UIColor::rgb255(129, 129, 129); }

} // namespace

std::shared_ptr<QHPopUpButton> QHPopUpButton::create(const std::vector<std::shared_ptr<MyButton>>& buttons,
    const std::string& labelTitle)
{
    std::shared_ptr<QHPopUpButton> panel(new QHPopUpButton());
    const auto screen = platform::UIScreen::mainScreen().bounds().size;
    // The overlay covers the whole screen, so the backdrop catches every tap outside the panel.
    panel->initWithFrame({ 0, 0, screen.width, screen.height });
    panel->build(buttons, labelTitle);
    return panel;
}

void QHPopUpButton::build(const std::vector<std::shared_ptr<MyButton>>& buttons, const std::string& labelTitle)
{
    const platform::CGFloat width = frame().size.width;
    const platform::CGFloat height = frame().size.height;
    // The backdrop's tap is bound to this weak_ptr rather than to a shared one.
    std::weak_ptr<QHPopUpButton> weak = sharedAs<QHPopUpButton>();

    backImageView_ = platform::UIImageView::create(bounds());
    backImageView_->setBackgroundColor(platform::UIColor::blackColor());
    backImageView_->setAlpha(0.7);
    backImageView_->setUserInteractionEnabled(true);
    backImageView_->addGestureRecognizer(platform::UITapGestureRecognizer::create(
        platform::bindWeak(weak, [](QHPopUpButton& self, const auto&) { self.bgTappedAction(); })));
    addSubview(backImageView_);

    // The panel starts at y = height, just off the bottom of the screen, and show slides it up
    // from there.
    contentView_ = platform::UIView::create({ 0, height, width, panelHeight });
    contentView_->setBackgroundColor(platform::UIColor::whiteColor());
    contentView_->setAlpha(0.9);
    addSubview(contentView_);

    titleLabel_ = platform::UILabel::create({ 0, 10, width, 20 });
    titleLabel_->setBackgroundColor(platform::UIColor::clearColor());
    titleLabel_->setNumberOfLines(0);
    titleLabel_->setTextAlignment(platform::NSTextAlignmentCenter);
    titleLabel_->setTextColor(popUpGrey());
    titleLabel_->setFont(platform::UIFont::systemFontOfSize(15));
    titleLabel_->setText(labelTitle);
    contentView_->addSubview(titleLabel_);

    auto itemArea = platform::UIView::create({ 0, 40, width, 90 });
    contentView_->addSubview(itemArea);
    const auto n = static_cast<platform::CGFloat>(buttons.size());
    // With 0 or 1 item the row stays empty, though the divider and the cancel button still show.
    if (buttons.size() >= 2) {
        // Icons get equal gaps at both ends and between them: 3 items on a 375-point screen give a
        // gap of (375 − 150) / 4 = 56.25 and icons at x 56.25, 162.5 and 268.75.
        const platform::CGFloat gap = (width - iconSize * n) / (n + 1);
        const auto self = sharedAs<QHPopUpButton>();
        for (std::size_t v = 0; v < buttons.size(); ++v) {
            const platform::CGFloat x = gap + static_cast<platform::CGFloat>(v) * (gap + iconSize);
            const auto& item = *buttons[v];
            auto button = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
            // The tag is the only link back to the item: myBtn_click turns tag 110 + v back into
            // index v.
            button->setTag(itemTagBase + static_cast<long>(v));
            button->setFrame({ x, 1, iconSize, iconSize });
            button->setTitle(item.title(), platform::UIControlStateNormal);
            button->titleLabel()->setFont(platform::UIFont::systemFontOfSize(15));
            button->setImage(platform::UIImage::imageNamed(item.imgUrl()), platform::UIControlStateNormal);
            button->addTarget(self, &QHPopUpButton::myBtn_click, platform::UIControlEventTouchUpInside);
            itemArea->addSubview(button);

            // The caption sits under its icon, with the same x and width, at y 50 of the item row.
            auto caption = platform::UILabel::create({ x, 50, iconSize, 30 });
            caption->setBackgroundColor(platform::UIColor::clearColor());
            caption->setNumberOfLines(0);
            caption->setTextAlignment(platform::NSTextAlignmentCenter);
            caption->setTextColor(popUpGrey());
            caption->setFont(platform::UIFont::systemFontOfSize(10));
            caption->setText(item.title());
            itemArea->addSubview(caption);
        }
    }
    // The divider at y 88 of the row (128 in the panel) sits just above the cancel button at 130,
    // which fills the panel down to its 178-point bottom.
    auto line = platform::UIView::create({ 0, 88, width, 1 });
    line->setBackgroundColor(platform::UIColor::lightGrayColor());
    itemArea->addSubview(line);

    // This shown frame puts the panel's bottom edge on the screen's bottom edge.
    contentViewFrame_ = { 0, height - panelHeight, width, panelHeight };

    auto cancel = platform::UIButton::buttonWithType(platform::UIButtonTypeCustom);
    cancel->setFrame({ 0, 130, width, 48 });
    cancel->setTitle("取消", platform::UIControlStateNormal);
    cancel->titleLabel()->setFont(platform::UIFont::systemFontOfSize(20));
    cancel->setTitleColor(platform::UIColor::rgb255(97, 97, 97), platform::UIControlStateNormal);
    cancel->addTarget(sharedAs<QHPopUpButton>(), &QHPopUpButton::cancl_click, platform::UIControlEventTouchUpInside);
    contentView_->addSubview(cancel);
}

void QHPopUpButton::show()
{
    const auto panel = contentView_;
    const auto target = contentViewFrame_;
    // The slide starts before the overlay joins the window; without a key window the overlay is
    // added nowhere.
    platform::UIView::animateWithDuration(slideSeconds, [panel, target] { panel->setFrame(target); });
    if (auto window = platform::UIWindow::keyWindow())
        window->addSubview(sharedAs<QHPopUpButton>());
}

void QHPopUpButton::closeView()
{
    // A second close, from any of the three taps, returns here while the first slide runs, so
    // removal happens once.
    if (closing_)
        return;
    closing_ = true;
    const auto panel = contentView_;
    // The target mirrors the panel's starting place just below the screen.
    const platform::CGRect below { 0, frame().size.height, frame().size.width, panelHeight };
    // The completion holds the view until it has left the window.
    platform::UIView::animateWithDuration(
        slideSeconds, [panel, below] { panel->setFrame(below); },
        [self = sharedAs<QHPopUpButton>()](bool) { self->removeFromSuperview(); });
}

void QHPopUpButton::myBtn_click(const std::shared_ptr<platform::UIButton>& button)
{
    // The panel slides away after its first choice; a second tap on the way is not a choice.
    if (closing_)
        return;
    // The close begins first, so closing_ is already set while the block runs and any tap during
    // it is ignored.
    closeView();
    if (selectBlock_) {
        // The block is copied before the call, so it stays alive even if the call replaces
        // selectBlock_. For example, tag 112 reports index 2.
        auto block = selectBlock_;
        block(static_cast<int>(button->tag() - itemTagBase));
    }
}
