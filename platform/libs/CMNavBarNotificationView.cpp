#include "platform/libs/CMNavBarNotificationView.h"

#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "platform/uikit/UIWindow.h"

#include <deque>

namespace platform {

namespace {

constexpr CGFloat kImageSide = 40;
constexpr CGFloat kMargin = 12;

struct BannerQueue {
    std::deque<std::shared_ptr<CMNavBarNotificationView>> waiting;
    std::weak_ptr<CMNavBarNotificationView> current;
};

BannerQueue& bannerQueue()
{
    static BannerQueue queue;
    return queue;
}

// A banner holds the queue up only while it is really on screen: one whose window went away (or
// whose run loop was emptied under it and left it in none) does not.
bool isBusy()
{
    auto current = bannerQueue().current.lock();
    return current && current->isShowing() && current->window();
}

} // namespace

std::shared_ptr<CMNavBarNotificationView> CMNavBarNotificationView::notifyWithText(const std::string& text,
    const std::string& detail, std::shared_ptr<const UIImage> image, double andDuration)
{
    return notifyWithTextDelegate(text, detail, std::move(image), andDuration, {});
}

std::shared_ptr<CMNavBarNotificationView> CMNavBarNotificationView::notifyWithTextDelegate(const std::string& text,
    const std::string& detail, std::shared_ptr<const UIImage> image, double andDuration,
    const std::weak_ptr<CMNavBarNotificationViewDelegate>& delegate)
{
    FL_ASSERT_MAIN_THREAD();
    std::shared_ptr<CMNavBarNotificationView> banner(new CMNavBarNotificationView());
    banner->initWithFrame({ { 0, -height }, { 320, height } });
    banner->textLabel_->setText(text);
    banner->detailTextLabel_->setText(detail);
    banner->imageView_->setImage(std::move(image));
    banner->duration_ = andDuration;
    banner->delegate_ = delegate;
    bannerQueue().waiting.push_back(banner);
    // The caller tags the banner and sets its delegate after this returns; showing now is fine,
    // as both are read only when it is tapped.
    if (!isBusy())
        showNext();
    return banner;
}

void CMNavBarNotificationView::resetQueueForTesting()
{
    bannerQueue().waiting.clear();
    bannerQueue().current.reset();
}

void CMNavBarNotificationView::initWithFrame(const CGRect& frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::colorWithWhite(0, 0.85));
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);

    imageView_ = UIImageView::create();
    imageView_->setContentMode(UIViewContentModeScaleAspectFit);
    addSubview(imageView_);

    textLabel_ = UILabel::create();
    textLabel_->setFont(UIFont::boldSystemFontOfSize(15));
    textLabel_->setTextColor(UIColor::whiteColor());
    textLabel_->setBackgroundColor(UIColor::clearColor());
    addSubview(textLabel_);

    detailTextLabel_ = UILabel::create();
    detailTextLabel_->setFont(UIFont::systemFontOfSize(13));
    detailTextLabel_->setTextColor(UIColor::whiteColor());
    detailTextLabel_->setBackgroundColor(UIColor::clearColor());
    detailTextLabel_->setNumberOfLines(2);
    addSubview(detailTextLabel_);

    // The recognizer belongs to this view, so its action never runs after the view is gone.
    addGestureRecognizer(UITapGestureRecognizer::create([this](const auto&) { tapped(); }));
}

CMNavBarNotificationView::~CMNavBarNotificationView()
{
    if (dismissTimer_ != 0)
        RunLoop::main().cancel(dismissTimer_);
}

void CMNavBarNotificationView::layoutSubviews()
{
    UIView::layoutSubviews();
    const CGSize size = bounds().size;
    imageView_->setFrame({ { kMargin, (size.height - kImageSide) / 2 }, { kImageSide, kImageSide } });
    const CGFloat textX = kMargin + kImageSide + 10;
    const CGFloat textWidth = size.width - textX - kMargin;
    textLabel_->setFrame({ { textX, 8 }, { textWidth, 20 } });
    detailTextLabel_->setFrame({ { textX, 28 }, { textWidth, 32 } });
}

bool CMNavBarNotificationView::present()
{
    auto window = UIWindow::keyWindow();
    if (!window)
        return false;
    const CGFloat width = window->bounds().size.width;
    setFrame({ { 0, -height }, { width, height } });
    window->addSubview(sharedAs<UIView>());
    showing_ = true;
    // The block runs once, inside this call.
    UIView::animateWithDuration(slideDuration, [this, width] { setFrame({ { 0, 0 }, { width, height } }); });
    std::weak_ptr<CMNavBarNotificationView> weak = sharedAs<CMNavBarNotificationView>();
    dismissTimer_ = RunLoop::main().postAfter(duration_, [weak] {
        if (auto banner = weak.lock()) {
            banner->dismissTimer_ = 0;
            banner->dismiss();
        }
    });
    return true;
}

void CMNavBarNotificationView::dismiss()
{
    if (dismissing_ || !showing_)
        return;
    dismissing_ = true;
    if (dismissTimer_ != 0)
        RunLoop::main().cancel(dismissTimer_);
    dismissTimer_ = 0;
    const CGFloat width = frame().size.width;
    std::weak_ptr<CMNavBarNotificationView> weak = sharedAs<CMNavBarNotificationView>();
    UIView::animateWithDuration(
        slideDuration,
        [this, width] {
            setFrame({ { 0, -height }, { width, height } });
        },
        [weak](bool) {
            if (auto banner = weak.lock()) {
                banner->showing_ = false;
                banner->removeFromSuperview();
            }
            showNext();
        });
}

void CMNavBarNotificationView::tapped()
{
    if (!showing_ || dismissing_)
        return;
    // The delegate may drop every other reference to the banner.
    const auto self = sharedAs<CMNavBarNotificationView>();
    if (auto delegate = delegate_.lock())
        delegate->didTapOnNotificationView(self);
    dismiss();
}

void CMNavBarNotificationView::showNext()
{
    auto& queue = bannerQueue();
    if (isBusy())
        return;
    queue.current.reset();
    while (!queue.waiting.empty()) {
        auto banner = std::move(queue.waiting.front());
        queue.waiting.pop_front();
        if (banner->present()) {
            queue.current = banner;
            return;
        }
    }
}

} // namespace platform
