#pragma once

// The pull-up strip below a list's content (below the visible area when the content is shorter):
// pulling the content up past its end by more than the strip's height and letting go loads more.
// A hidden footer never loads. See MJRefreshBaseView.

#include "platform/libs/MJRefreshBaseView.h"

namespace platform {

class MJRefreshFooterView : public MJRefreshBaseView {
public:
    static std::shared_ptr<MJRefreshFooterView> create();

    static constexpr CGFloat height = 44;

protected:
    MJRefreshFooterView() = default;
    std::string textForState(MJRefreshState state) const override;
    void placeInScrollView(UIScrollView& scrollView) override;
    CGFloat pulledDistance(const UIScrollView& scrollView) const override;
    void widenInset(UIScrollView& scrollView) override;
    void narrowInset(UIScrollView& scrollView) override;
    std::optional<CGPoint> restingOffset(const UIScrollView& scrollView) const override;

private:
    // The height of the content area between the insets this footer did not add.
    CGFloat visibleHeight(const UIScrollView& scrollView) const;

    // What revealing added to the bottom inset, taken back by concealing.
    CGFloat addedInset_ = 0;
};

} // namespace platform
