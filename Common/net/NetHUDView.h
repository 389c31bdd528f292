#pragma once

// The content of the network manager's progress view: a looping four-image loading animation,
// 90 by 50 points, that reports taps to its delegate (held weakly; without one a tap does nothing,
// as on the login screen's own progress view). Main thread.

#include <memory>

#include "Common/net/NetHUDProtocal.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIView.h"

class NetHUDView : public platform::UIView {
public:
    // init: the frame (0, 0, 90, 50).
    static std::shared_ptr<NetHUDView> create();
    static std::shared_ptr<NetHUDView> createWithFrame(const platform::CGRect& frame);
    // A progress view of the given frame in custom-view mode showing a new NetHUDView with this
    // delegate; not yet shown.
    static std::shared_ptr<platform::MBProgressHUD> showInMbHudWithFrame(const platform::CGRect& frame,
        std::weak_ptr<NetHUDProtocal> delegate);

    ~NetHUDView() override;

    const std::shared_ptr<platform::UIImageView>& imageView() const { return imageView_; }
    std::shared_ptr<NetHUDProtocal> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<NetHUDProtocal> delegate) { delegate_ = std::move(delegate); }

    void tapAction();

    void didMoveToSuperview() override;

    static constexpr double loadingCycleSeconds = 0.4;

protected:
    NetHUDView() = default;
    void initWithFrame(const platform::CGRect& frame) override;

private:
    std::shared_ptr<platform::UIImageView> imageView_;
    std::weak_ptr<NetHUDProtocal> delegate_;
};
