#pragma once

// The bar of tab titles across the top of the tab container (QHNavTabBarVC): it draws its titles
// itself, with separators and a bottom line, moves a red indicator layer under the selected title
// (0.15 s when animated) and keeps count badges (BadgeView, tags 100 + tab index) beside the
// titles. A tap on another title is reported through `indexChangeBlock` only; the owner decides
// and selects the tab, so a tap never changes the selection by itself.
//
// Tabs share the bar's width equally; a bar given an empty frame sizes itself to the widest title
// plus the insets. A bar with no titles lays out no tabs and ignores taps. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"

namespace platform {
class CALayer;
}

class QHNavTabBar : public platform::UIControl {
public:
    using IndexChangeBlock = std::function<void(long index)>;

    static constexpr platform::CGFloat defaultHeight = 44;
    static constexpr double indicatorSeconds = 0.15;
    static constexpr long badgeTagBase = 100;

    // -[QHNavTabBar initWithSectionTitles:]: an empty frame, so the bar sizes itself.
    static std::shared_ptr<QHNavTabBar> create(std::vector<std::string> sectionTitles);
    // -[QHNavTabBar initWithFrame:]: no titles yet; a 0.5-point line along the bottom.
    static std::shared_ptr<QHNavTabBar> createWithFrame(const platform::CGRect& frame);

    // The base operation, then the tab widths from the new size and a redraw.
    void setFrame(const platform::CGRect& frame);
    void setBounds(const platform::CGRect& bounds);

    void setSelectedIndex(long index) { setSelectedIndex(index, true); }
    void setSelectedIndex(long index, bool animated);
    long selectedIndex() const { return selectedIndex_; }
    platform::CGRect frameForSelectionIndicator() const;
    void updateSegmentsRects();
    // Replaces every badge; entries beyond the titles are ignored, "0" hides its badge.
    void setBadgeViewNumArray(const std::vector<std::string>& numbers);
    void indexWillChange(long index);

    const std::vector<std::string>& sectionTitles() const { return sectionTitles_; }
    void setSectionTitles(std::vector<std::string> titles);
    const IndexChangeBlock& indexChangeBlock() const { return indexChangeBlock_; }
    void setIndexChangeBlock(IndexChangeBlock block) { indexChangeBlock_ = std::move(block); }
    const platform::UIFont& font() const { return font_; }
    void setFont(const platform::UIFont& font) { font_ = font; }
    const platform::UIColor& textColor() const { return textColor_; }
    void setTextColor(const platform::UIColor& color) { textColor_ = color; }
    // The fill of the bar's own drawing (not the view's background colour).
    const platform::UIColor& barBackgroundColor() const { return barBackgroundColor_; }
    void setBarBackgroundColor(const platform::UIColor& color) { barBackgroundColor_ = color; }
    const platform::UIColor& selectionIndicatorColor() const { return selectionIndicatorColor_; }
    void setSelectionIndicatorColor(const platform::UIColor& color) { selectionIndicatorColor_ = color; }
    platform::CGFloat height() const { return height_; }
    platform::CGFloat indicatorH() const { return indicatorH_; }
    const std::shared_ptr<platform::CALayer>& selectedSegmentLayer() const { return selectedSegmentLayer_; }
    platform::CGFloat segmentWidth() const { return segmentWidth_; }
    const platform::UIEdgeInsets& segmentEdgeInset() const { return segmentEdgeInset_; }

    void touchesBegan(const platform::UITouchSet& touches, const std::shared_ptr<platform::UIEvent>& event) override;
    void touchesMoved(const platform::UITouchSet&, const std::shared_ptr<platform::UIEvent>&) override { }
    void touchesEnded(const platform::UITouchSet&, const std::shared_ptr<platform::UIEvent>&) override { }
    void touchesCancelled(const platform::UITouchSet&, const std::shared_ptr<platform::UIEvent>&) override { }
    void willMoveToSuperview(const std::shared_ptr<platform::UIView>& newSuperview) override;
    void layoutSubviews() override;
    void drawRect(const platform::CGRect& rect) override;

protected:
    QHNavTabBar() = default;
    void initWithFrame(const platform::CGRect& frame) override;

private:
    // The indicator layer and the geometry come first, so selecting tab 0 has them to work with.
    void setDefaults();
    platform::CGSize titleSize(std::size_t index) const;
    void sendValueChangedWhenInSuperview();

    std::vector<std::string> sectionTitles_;
    IndexChangeBlock indexChangeBlock_;
    platform::UIFont font_ = platform::UIFont::systemFontOfSize(15);
    platform::UIColor textColor_ = platform::UIColor::rgb255(129, 129, 129);
    platform::UIColor barBackgroundColor_ = platform::UIColor::whiteColor();
    platform::UIColor selectionIndicatorColor_ = platform::UIColor::rgb255(232, 76, 61);
    long selectedIndex_ = 0;
    platform::CGFloat height_ = defaultHeight;
    platform::CGFloat indicatorH_ = 2;
    std::shared_ptr<platform::CALayer> selectedSegmentLayer_;
    platform::CGFloat segmentWidth_ = 0;
    platform::UIEdgeInsets segmentEdgeInset_ { 0, 5, 0, 5 };
};
