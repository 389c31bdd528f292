/*
 * Builds a goods row with two fixed 150 × 200 GoodsView tiles, made once when the cell is built
 * and refilled on each set. Each tile's tag is its index, 0 or 1. A tap on a tile goes through
 * clickedGoosView to the weak delegate, which receives the index and this cell.
 */
#include "modules/promoter/street/StreetGoodsCell.h"

#include "Common/models/StreetItem.h"
#include "modules/promoter/street/GoodsView.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UITapGestureRecognizer.h"

std::shared_ptr<StreetGoodsCell> StreetGoodsCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<StreetGoodsCell> cell(new StreetGoodsCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

void StreetGoodsCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    platform::UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    setSelectionStyle(platform::UITableViewCellSelectionStyleNone);
    setBackgroundColor(platform::UIColor::clearColor());
    contentView()->setBackgroundColor(platform::UIColor::clearColor());
    const auto self = sharedAs<StreetGoodsCell>();
    leftGoodsView_ = GoodsView::create({ 5, 5, 150, 200 });
    rightGoodsView_ = GoodsView::create({ 160, 5, 150, 200 });
    long tag = 0;
    // Loop order sets the tags to 0 for the left tile and 1 for the right. Both tiles stay hidden
    // until goods are set.
    for (const auto& tile : { leftGoodsView_, rightGoodsView_ }) {
        tile->setTag(tag++);
        tile->setHidden(true);
        tile->addGestureRecognizer(platform::UITapGestureRecognizer::create(self, &StreetGoodsCell::clickedGoosView));
        contentView()->addSubview(tile);
    }
}

void StreetGoodsCell::setStreetGoodsCellWithArray(const std::vector<std::shared_ptr<StreetItem>>& goods)
{
    // Only the first two goods are shown. A hidden tile keeps its earlier good but is not seen.
    leftGoodsView_->setHidden(goods.empty());
    rightGoodsView_->setHidden(goods.size() < 2);
    if (!goods.empty())
        leftGoodsView_->setGoodsDataWithModel(goods[0]);
    if (goods.size() >= 2)
        rightGoodsView_->setGoodsDataWithModel(goods[1]);
}

void StreetGoodsCell::clickedGoosView(const std::shared_ptr<platform::UIGestureRecognizer>& recognizer)
{
    const auto tile = recognizer ? recognizer->view() : nullptr;
    if (!tile)
        return;
    if (const auto listener = delegate_.lock())
        listener->pushGoodsWebView(tile->tag(), sharedAs<StreetGoodsCell>());
}
