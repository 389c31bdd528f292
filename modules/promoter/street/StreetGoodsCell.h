#pragma once

// A row of a kind's goods list: two goods tiles, tags 0 (left) and 1 (right). A tile without a
// good is hidden. A tap on a tile tells the delegate the tile's index and the cell (whose tag the
// list sets to its row).
//
// The delegate (the goods list) is held weakly. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UITableViewCell.h"

class GoodsView;
class StreetItem;
namespace platform {
class UIGestureRecognizer;
}

class StreetGoodsCell;

class StreetGoodsCellDelegate {
public:
    virtual ~StreetGoodsCellDelegate() = default;
    virtual void pushGoodsWebView(long index, const std::shared_ptr<StreetGoodsCell>& cell) = 0;
};

class StreetGoodsCell : public platform::UITableViewCell {
public:
    static constexpr const char* reuseIdentifier = "StreetCell";
    static constexpr platform::CGFloat rowHeight = 210;

    static std::shared_ptr<StreetGoodsCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    // -[StreetGoodsCell setStreetGoodsCellWithArray:]: one or two goods, left first.
    void setStreetGoodsCellWithArray(const std::vector<std::shared_ptr<StreetItem>>& goods);
    // The tiles' tap action.
    void clickedGoosView(const std::shared_ptr<platform::UIGestureRecognizer>& recognizer);

    std::shared_ptr<StreetGoodsCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<StreetGoodsCellDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::shared_ptr<GoodsView>& leftGoodsView() const { return leftGoodsView_; }
    const std::shared_ptr<GoodsView>& rightGoodsView() const { return rightGoodsView_; }

protected:
    StreetGoodsCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    std::weak_ptr<StreetGoodsCellDelegate> delegate_;
    std::shared_ptr<GoodsView> leftGoodsView_;
    std::shared_ptr<GoodsView> rightGoodsView_;
};
