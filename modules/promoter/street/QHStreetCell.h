#pragma once

// A row of the product street: one category's banner over its kinds, three tiles to a row. A tap
// on a tile tells the delegate the kind's index and the category's row.
//
// The geometry depends on the screen width W only: banner height B = (W − 10) × 140 / 620, tile
// width T = (W − 20) / 3, tile height H = T × 0.96; a row is B + 10 high plus H + 5 per row of
// tiles.
//
// The delegate (the street screen) is held weakly. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UITableViewCell.h"

class StreetModel;
namespace platform {
class UIGestureRecognizer;
class UIImageView;
class UIView;
} // namespace platform

class QHStreetCellDelegate {
public:
    virtual ~QHStreetCellDelegate() = default;
    virtual void clickedQHStreetKindWithIndex(long index, long rowIndex) = 0;
};

class QHStreetCell : public platform::UITableViewCell {
public:
    static constexpr const char* reuseIdentifier = "StreetCell";
    // Tiles are tagged from here, so a reused row can find and drop its earlier tiles.
    static constexpr long tileTagBase = 100;

    static std::shared_ptr<QHStreetCell> create(platform::UITableViewCellStyle style,
        std::optional<std::string> reuseIdentifier);

    static platform::CGFloat bannerHeight();
    static platform::CGFloat tileWidth();
    static platform::CGFloat tileHeight();
    // The height of a category's row with that many kinds.
    static platform::CGFloat heightForKinds(std::size_t kinds);

    // -[QHStreetCell setStreetCellWithData:rowIndex:]
    void setStreetCellWithData(const std::shared_ptr<StreetModel>& model, long rowIndex);
    // The tiles' tap action.
    void clickedStreetView(const std::shared_ptr<platform::UIGestureRecognizer>& recognizer);

    std::shared_ptr<QHStreetCellDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<QHStreetCellDelegate> delegate) { delegate_ = std::move(delegate); }
    long rowIndex() const { return rowIndex_; }
    const std::shared_ptr<platform::UIView>& headerView() const { return headerView_; }
    const std::shared_ptr<platform::UIImageView>& headerIV() const { return headerIV_; }

protected:
    QHStreetCell() = default;
    void initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier) override;

private:
    long rowIndex_ = 0;
    std::weak_ptr<QHStreetCellDelegate> delegate_;
    std::shared_ptr<platform::UIView> headerView_;
    std::shared_ptr<platform::UIImageView> headerIV_;
};
