#pragma once

// The pull-down strip above a list's content: pulling the content down by more than the strip's
// height and letting go refreshes the list. See MJRefreshBaseView.

#include "platform/libs/MJRefreshBaseView.h"

namespace platform {

class MJRefreshHeaderView : public MJRefreshBaseView {
public:
    static std::shared_ptr<MJRefreshHeaderView> create();

    static constexpr CGFloat height = 54;

protected:
    MJRefreshHeaderView() = default;
    std::string textForState(MJRefreshState state) const override;
    void placeInScrollView(UIScrollView& scrollView) override;
    CGFloat pulledDistance(const UIScrollView& scrollView) const override;
    void widenInset(UIScrollView& scrollView) override;
    void narrowInset(UIScrollView& scrollView) override;
    std::optional<CGPoint> restingOffset(const UIScrollView& scrollView) const override;
};

} // namespace platform
