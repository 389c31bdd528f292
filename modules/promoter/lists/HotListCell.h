#pragma once

// A row of the hot goods list: two goods side by side, each a picture, its name, its price and its
// discount badge, with a button over the whole half. A half without a good is hidden. A tap on a
// half tells the delegate the good's index in the list (2 × row, or 2 × row + 1).
//
// The delegate (the list) is held weakly. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

class HotModel;
namespace platform {
class UIButton;
class UIImageView;
class UILabel;
class UIView;
} // namespace platform

class HotListCellDelegate {
public:
    virtual ~HotListCellDelegate() = default;
    virtual void didSelectItemByIndex(long index) = 0;
};

class HotListCell : public platform::UITableViewCell {
public:
    static constexpr const char* reuseIdentifier = "hotListCell";

    static std::shared_ptr<HotListCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    // +[HotListCell height]
    static platform::CGFloat height() { return 228; }
    // +[HotListCell cellForTableView:]: a queued row, or a new one without selection look.
    static std::shared_ptr<HotListCell> cellForTableView(const std::shared_ptr<platform::UITableView>& tableView);

    // -[HotListCell updateCellWithModel:rightModel:rowIndex:]
    void updateCellWithModel(const std::shared_ptr<HotModel>& left, const std::shared_ptr<HotModel>& right, long row);
    void leftBtnClick();
    void rightBtnClick();

    std::shared_ptr<HotListCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<HotListCellDelegate> delegate) { delegate_ = std::move(delegate); }
    long row() const { return row_; }

    const std::shared_ptr<platform::UIView>& leftView() const { return leftView_; }
    const std::shared_ptr<platform::UIView>& rightView() const { return rightView_; }
    const std::shared_ptr<platform::UIImageView>& leftImageView() const { return leftImageView_; }
    const std::shared_ptr<platform::UIImageView>& rightImageView() const { return rightImageView_; }
    const std::shared_ptr<platform::UILabel>& leftLabel() const { return leftLabel_; }
    const std::shared_ptr<platform::UILabel>& rightLabel() const { return rightLabel_; }
    const std::shared_ptr<platform::UILabel>& leftPriceLabel() const { return leftPriceLabel_; }
    const std::shared_ptr<platform::UILabel>& rightPriceLabel() const { return rightPriceLabel_; }
    const std::shared_ptr<platform::UILabel>& leftDiscontLabel() const { return leftDiscontLabel_; }
    const std::shared_ptr<platform::UILabel>& rightDiscontLabel() const { return rightDiscontLabel_; }
    const std::shared_ptr<platform::UIButton>& leftButton() const { return leftButton_; }
    const std::shared_ptr<platform::UIButton>& rightButton() const { return rightButton_; }

protected:
    HotListCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    struct Half {
        std::shared_ptr<platform::UIView> view;
        std::shared_ptr<platform::UIImageView> image;
        std::shared_ptr<platform::UILabel> name;
        std::shared_ptr<platform::UILabel> price;
        std::shared_ptr<platform::UILabel> discount;
        std::shared_ptr<platform::UIButton> button;
    };
    Half makeHalf(platform::CGFloat x, platform::CGFloat width);
    static void fillHalf(const Half& half, const std::shared_ptr<HotModel>& model);
    void tellDelegate(long index);

    long row_ = 0;
    std::weak_ptr<HotListCellDelegate> delegate_;
    std::shared_ptr<platform::UIView> leftView_;
    std::shared_ptr<platform::UIView> rightView_;
    std::shared_ptr<platform::UIImageView> leftImageView_;
    std::shared_ptr<platform::UIImageView> rightImageView_;
    std::shared_ptr<platform::UILabel> leftLabel_;
    std::shared_ptr<platform::UILabel> rightLabel_;
    std::shared_ptr<platform::UILabel> leftPriceLabel_;
    std::shared_ptr<platform::UILabel> rightPriceLabel_;
    std::shared_ptr<platform::UILabel> leftDiscontLabel_;
    std::shared_ptr<platform::UILabel> rightDiscontLabel_;
    std::shared_ptr<platform::UIButton> leftButton_;
    std::shared_ptr<platform::UIButton> rightButton_;
};
