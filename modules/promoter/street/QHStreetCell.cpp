/*
 * Lays out one street row: a banner image view made once when the cell is built, then a grid of
 * kind tiles rebuilt on every setStreetCellWithData. Each rebuild first removes the previous tiles
 * by their tags, then adds one QHStreetView per kind in three columns below the banner. The sizes
 * are static functions of the screen width, so the table's height callback and this layout give
 * the same numbers. A tile tap reaches clickedStreetView, which reports the tile's kind index and
 * the row index stored at the last set to the weak delegate.
 */
#include "modules/promoter/street/QHStreetCell.h"

#include <cmath>
#include <vector>

#include "Common/models/StreetKindModel.h"
#include "Common/models/StreetModel.h"
#include "modules/promoter/street/QHStreetView.h"
#include "platform/libs/UIImageViewWebCache.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

// Every size in the row comes from the main screen's width, so rows differ only in how many tile
// rows they have.
platform::CGFloat streetCellScreenWidth() { return platform::UIScreen::mainScreen().bounds().size.width; }

} // namespace

std::shared_ptr<QHStreetCell> QHStreetCell::create(platform::UITableViewCellStyle style,
    std::optional<std::string> reuseIdentifier)
{
    std::shared_ptr<QHStreetCell> cell(new QHStreetCell());
    cell->initWithStyle(style, std::move(reuseIdentifier));
    return cell;
}

// With W = 375: (375 − 10) × 0.22580644 ≈ 82.42.
platform::CGFloat QHStreetCell::bannerHeight() { return (streetCellScreenWidth() - 10) * 0.22580644; }

// With W = 375: (375 − 20) / 3 ≈ 118.33, three tiles plus four 5-point gaps filling the width; the
// tile height is then ≈ 113.60.
platform::CGFloat QHStreetCell::tileWidth() { return (streetCellScreenWidth() - 20) / 3; }

platform::CGFloat QHStreetCell::tileHeight() { return tileWidth() * 96 / 100; }

platform::CGFloat QHStreetCell::heightForKinds(std::size_t kinds)
{
    // (kinds + 2) / 3 rounds up, so 5 kinds give 2 tile rows and 0 kinds give 0, leaving only B +
    // 10. With W = 375 and 5 kinds: 82.42 + 10 + 2 × 118.60 ≈ 329.62. Tiles start at B + 10 and
    // each row takes H + 5, which leaves a 5-point margin under the last row.
    const auto tileRows = static_cast<platform::CGFloat>((kinds + 2) / 3);
    return bannerHeight() + 10 + tileRows * (tileHeight() + 5);
}

void QHStreetCell::initWithStyle(platform::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
{
    platform::UITableViewCell::initWithStyle(style, std::move(reuseIdentifier));
    setSelectionStyle(platform::UITableViewCellSelectionStyleNone);
    setBackgroundColor(platform::UIColor::clearColor());
    contentView()->setBackgroundColor(platform::UIColor::clearColor());
    // The banner is inset 5 on the left, right and top, and it is kept across reuse; only its
    // picture changes.
    headerView_ = platform::UIView::create({ 5, 5, streetCellScreenWidth() - 10, bannerHeight() });
    headerView_->setBackgroundColor(platform::UIColor::clearColor());
    headerIV_ = platform::UIImageView::create(headerView_->bounds());
    headerView_->addSubview(headerIV_);
    contentView()->addSubview(headerView_);
}

void QHStreetCell::setStreetCellWithData(const std::shared_ptr<StreetModel>& model, long rowIndex)
{
    rowIndex_ = rowIndex;
    // The loop walks a copy because removeFromSuperview changes the subview list. The banner gets
    // no tag here, so only tiles tagged from tileTagBase are removed.
    for (const auto& subview : std::vector(contentView()->subviews()))
        if (subview->tag() >= tileTagBase)
            subview->removeFromSuperview();
    // The row index is stored and the old tiles are gone before this return, so a null model
    // leaves a row with no tiles.
    if (!model)
        return;
    const auto& banner = model->iconUrl();
    const auto& placeholder = model->placeholderImageName();
    platform::UIImageViewWebCache::sd_setImageWithURL(headerIV_,
        banner ? platform::NSURL::URLWithString(*banner) : nullptr,
        placeholder ? platform::UIImage::imageNamed(*placeholder) : nullptr);
    const platform::CGFloat width = tileWidth();
    const platform::CGFloat height = tileHeight();
    const platform::CGFloat top = platform::CGRectGetMaxY(headerView_->frame()) + 5;
    // The cell is the target of each tile's tap recognizer.
    const auto self = sharedAs<QHStreetCell>();
    const auto& kinds = model->streetKindArray();
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const auto column = static_cast<platform::CGFloat>(i % 3);
        const auto line = static_cast<platform::CGFloat>(i / 3);
        auto tile = QHStreetView::create({ column * (width + 5) + 5, top + line * (height + 5), width, height });
        if (kinds[i])
            tile->setStreetViewTitle(kinds[i]->name(), kinds[i]->iconUrl());
        tile->setTag(tileTagBase + static_cast<long>(i));
        tile->addGestureRecognizer(platform::UITapGestureRecognizer::create(self, &QHStreetCell::clickedStreetView));
        contentView()->addSubview(tile);
    }
}

void QHStreetCell::clickedStreetView(const std::shared_ptr<platform::UIGestureRecognizer>& recognizer)
{
    const auto tile = recognizer ? recognizer->view() : nullptr;
    if (!tile)
        return;
    // The kind index is the tag minus tileTagBase, so tag 104 gives index 4. If the delegate is
    // gone, the tap does nothing.
    if (const auto listener = delegate_.lock())
        listener->clickedQHStreetKindWithIndex(tile->tag() - tileTagBase, rowIndex_);
}
