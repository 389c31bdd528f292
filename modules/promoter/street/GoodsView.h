#pragma once

// One goods tile of a kind's goods list, 150 × 200: the picture, the name on at most two lines, a
// dotted line, the price ("￥ 19.90") and the discount badge, kept right-aligned at x 145 whatever
// its text.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UIView.h"

class DiscountView;
class StreetItem;
namespace platform {
class UIImageView;
class UILabel;
} // namespace platform

class GoodsView : public platform::UIView {
public:
    // -[GoodsView initWithFrame:]
    static std::shared_ptr<GoodsView> create(const platform::CGRect& frame);

    // -[GoodsView setGoodsDataWithModel:]
    void setGoodsDataWithModel(const std::shared_ptr<StreetItem>& model);

    const std::shared_ptr<platform::UIImageView>& goodsIV() const { return goodsIV_; }
    const std::shared_ptr<platform::UILabel>& nameLab() const { return nameLab_; }
    const std::shared_ptr<platform::UILabel>& priceLab() const { return priceLab_; }
    const std::shared_ptr<DiscountView>& disView() const { return disView_; }
    const platform::CGRect& oldDisViewFrame() const { return oldDisViewFrame_; }

protected:
    GoodsView() = default;
    void initWithFrame(const platform::CGRect& frame) override;

private:
    std::shared_ptr<platform::UIImageView> goodsIV_;
    std::shared_ptr<platform::UILabel> nameLab_;
    std::shared_ptr<platform::UILabel> priceLab_;
    std::shared_ptr<DiscountView> disView_;
    platform::CGRect oldDisViewFrame_ {};
};
