/*
 * Builds the loading content shown inside the network manager's progress view: up to four images
 * cycled every 0.4 seconds without end, started when the view joins a superview and stopped on
 * destruction, plus a tap recognizer that forwards to the weakly held delegate.
 */
#include "Common/net/NetHUDView.h"

#include "platform/dispatch/WeakCallback.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UITapGestureRecognizer.h"

std::shared_ptr<NetHUDView> NetHUDView::create() { return createWithFrame(platform::CGRectMake(0, 0, 90, 50)); }

std::shared_ptr<NetHUDView> NetHUDView::createWithFrame(const platform::CGRect& frame)
{
    // The constructor is protected, so make_shared cannot reach it; initialisation runs as a
    // second step once the view is owned.
    std::shared_ptr<NetHUDView> view(new NetHUDView());
    view->initWithFrame(frame);
    return view;
}

std::shared_ptr<platform::MBProgressHUD> NetHUDView::showInMbHudWithFrame(const platform::CGRect& frame,
    std::weak_ptr<NetHUDProtocal> delegate)
{
    auto hud = platform::MBProgressHUD::create(frame);
    hud->setMode(platform::MBProgressHUDModeCustomView);
    auto content = create();
    content->setDelegate(std::move(delegate));
    hud->setCustomView(content);
    return hud;
}

NetHUDView::~NetHUDView()
{
    if (imageView_)
        imageView_->stopAnimating();
}

void NetHUDView::initWithFrame(const platform::CGRect& frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(platform::UIColor::clearColor());
    setOpaque(false);

    // The image view keeps its fixed 90 by 50 size, centred in the frame: a 120 by 80 frame puts
    // its centre at (60, 40).
    imageView_ = platform::UIImageView::create(platform::CGRectMake(0, 0, 90, 50));
    imageView_->setCenter({ frame.size.width / 2, frame.size.height / 2 });
    std::vector<std::shared_ptr<const platform::UIImage>> images;
    // Images that fail to load are skipped, so the cycle shows only those found.
    for (const char* name : { "hud_loading1", "hud_loading2", "hud_loading3", "hud_loading4" }) {
        if (auto image = platform::UIImage::imageNamed(name))
            images.push_back(std::move(image));
    }
    imageView_->setAnimationImages(std::move(images));
    imageView_->setAnimationDuration(loadingCycleSeconds);
    imageView_->setAnimationRepeatCount(0);
    addSubview(imageView_);

    addGestureRecognizer(platform::UITapGestureRecognizer::create(
        platform::bindWeak(sharedAs<NetHUDView>(), [](NetHUDView& self, const auto&) { self.tapAction(); })));
}

void NetHUDView::didMoveToSuperview()
{
    UIView::didMoveToSuperview();
    imageView_->startAnimating();
}

void NetHUDView::tapAction()
{
    if (auto delegate = delegate_.lock())
        delegate->hudTapAction();
}
