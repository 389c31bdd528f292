#pragma once

// The red discount badge of a goods tile: hidden for the text "0"; a text of more than one
// character widens it to the text plus 5 pt on each side, keeping its origin (the tile moves it
// back to its right edge).
//
// Main thread only.

#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

namespace platform {
class UILabel;
}

class DiscountView : public platform::UIView {
public:
    static constexpr platform::CGFloat badgeHeight = 16;

    // -[DiscountView initWithFrame:]
    static std::shared_ptr<DiscountView> create(const platform::CGRect& frame);

    // -[DiscountView setDiscountText:]
    void setDiscountText(const std::string& text);

    const std::shared_ptr<platform::UILabel>& discountLab() const { return discountLab_; }

protected:
    DiscountView() = default;
    void initWithFrame(const platform::CGRect& frame) override;

private:
    std::shared_ptr<platform::UILabel> discountLab_;
};
