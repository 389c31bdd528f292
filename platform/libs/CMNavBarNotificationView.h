#pragma once

// The in-app banner: a dark strip across the top of the key window with an image, a title and a
// detail text, that slides in, stays for its duration on the main run loop's clock, and slides
// out. Banners raised while one shows wait their turn, in order. A tap on the banner tells its
// delegate (held weakly) and sends the banner away at once.
//
// The queue holds a banner until it shows; the window holds it while it shows. With no key window
// a banner has nowhere to show and is dropped when its turn comes. Main thread only.
//
//   auto banner = CMNavBarNotificationView::notifyWithText("禾岭通", "您有新的待取货订单，请点击查看",
//       UIImage::imageNamed("message_icon"), 5.0);
//   banner->setTag(1001);
//   banner->setDelegate(self);

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

namespace platform {

class CMNavBarNotificationView;
class UIImage;
class UIImageView;
class UILabel;

class CMNavBarNotificationViewDelegate {
public:
    virtual ~CMNavBarNotificationViewDelegate() = default;
    virtual void didTapOnNotificationView(const std::shared_ptr<CMNavBarNotificationView>& /*notificationView*/) { }
};

class CMNavBarNotificationView : public UIView {
public:
    // Queues a banner and answers it, so the caller can tag it and give it a delegate before it shows.
    static std::shared_ptr<CMNavBarNotificationView> notifyWithText(const std::string& text, const std::string& detail,
        std::shared_ptr<const UIImage> image, double andDuration);
    static std::shared_ptr<CMNavBarNotificationView> notifyWithTextDelegate(const std::string& text,
        const std::string& detail, std::shared_ptr<const UIImage> image, double andDuration,
        const std::weak_ptr<CMNavBarNotificationViewDelegate>& delegate);
    // Drops the waiting banners and forgets the one showing (tests start from an empty queue).
    static void resetQueueForTesting();

    ~CMNavBarNotificationView() override;

    std::shared_ptr<CMNavBarNotificationViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::weak_ptr<CMNavBarNotificationViewDelegate>& delegate) { delegate_ = delegate; }
    const std::shared_ptr<UILabel>& textLabel() const { return textLabel_; }
    const std::shared_ptr<UILabel>& detailTextLabel() const { return detailTextLabel_; }
    const std::shared_ptr<UIImageView>& imageView() const { return imageView_; }
    double duration() const { return duration_; }
    // Between sliding in and the end of sliding out.
    bool isShowing() const { return showing_; }

    void layoutSubviews() override;

    static constexpr CGFloat height = 64;
    static constexpr double slideDuration = 0.4;

protected:
    CMNavBarNotificationView() = default;
    void initWithFrame(const CGRect& frame) override;

private:
    void tapped();
    // Slides in on the key window; false when there is none.
    bool present();
    void dismiss();
    // The banner has gone: the next one in the queue takes its turn.
    static void showNext();

    std::weak_ptr<CMNavBarNotificationViewDelegate> delegate_;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<UILabel> textLabel_;
    std::shared_ptr<UILabel> detailTextLabel_;
    double duration_ = 0;
    bool showing_ = false;
    bool dismissing_ = false;
    RunLoop::TimerId dismissTimer_ = 0;
};

} // namespace platform
