#pragma once

// A bottom panel, 178 points high, that slides up over the dimmed screen with a title, a row of
// icon buttons with captions (tags 110 + item index) and "取消". The web page screen uses it as its
// share panel and hears the chosen item's index through `selectBlock`.
//
//   auto panel = QHPopUpButton::create({ MyButton::create("微信好友", "share_wx"), ... }, "分享到");
//   panel->show();
//   panel->setSelectBlock([weak](int index) { ... });
//
// Showing puts the view on the key window, which keeps it until a close (cancel, a tap on the
// dimmed area or on an item) has slid the panel away (0.5 s). A panel that has begun closing
// ignores further taps, so an item reports at most once. With fewer than two items no item shows.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIView.h"

namespace platform {
class UIButton;
class UIImageView;
class UILabel;
} // namespace platform

class MyButton;

class QHPopUpButton : public platform::UIView {
public:
    using SelectBlock = std::function<void(int index)>;

    static constexpr platform::CGFloat panelHeight = 178;
    static constexpr platform::CGFloat iconSize = 50;
    static constexpr long itemTagBase = 110;
    static constexpr double slideSeconds = 0.5;

    // -[QHPopUpButton initWithButtonArrays:labelTitle:]
    static std::shared_ptr<QHPopUpButton> create(const std::vector<std::shared_ptr<MyButton>>& buttons,
        const std::string& labelTitle);

    void show();
    void closeView();
    void bgTappedAction() { closeView(); }
    void cancl_click() { closeView(); }
    void myBtn_click(const std::shared_ptr<platform::UIButton>& button);

    const SelectBlock& selectBlock() const { return selectBlock_; }
    void setSelectBlock(SelectBlock block) { selectBlock_ = std::move(block); }
    const std::shared_ptr<platform::UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::UIView>& contentView() const { return contentView_; }
    const std::shared_ptr<platform::UIImageView>& backImageView() const { return backImageView_; }
    platform::CGRect contentViewFrame() const { return contentViewFrame_; }

protected:
    QHPopUpButton() = default;

private:
    void build(const std::vector<std::shared_ptr<MyButton>>& buttons, const std::string& labelTitle);

    platform::CGRect contentViewFrame_;
    SelectBlock selectBlock_;
    std::shared_ptr<platform::UILabel> titleLabel_;
    std::shared_ptr<platform::UIView> contentView_;
    std::shared_ptr<platform::UIImageView> backImageView_;
    bool closing_ = false;
};
