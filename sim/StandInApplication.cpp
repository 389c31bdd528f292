#include "sim/StandInApplication.h"

#include "sim/StandInGallery.h"
#include "sim/StandInList.h"

#include "Common/AppDelegateInterface.h"
#include "base/Artwork.h"

#include "platform/phone/UIApplication.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageCatalog.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace sim {

namespace {

using namespace platform;

const UIColor barColor = UIColor::rgb255(232, 76, 61);

// The screen's emblem, drawn in code: a red disc with a white ring, at the phone's scale of 2.
std::shared_ptr<const UIImage> badgeImage()
{
    constexpr int side = 80;
    std::vector<std::uint8_t> pixels(side * side * 4, 0);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const double distance = std::hypot(x + 0.5 - side / 2.0, y + 0.5 - side / 2.0);
            if (distance > side / 2.0)
                continue;
            const bool ring = distance > side * 0.22 && distance < side * 0.3;
            auto* pixel = &pixels[static_cast<std::size_t>((y * side + x) * 4)];
            pixel[0] = ring ? 255 : 232;
            pixel[1] = ring ? 255 : 76;
            pixel[2] = ring ? 255 : 61;
            pixel[3] = 255;
        }
    }
    return UIImage::imageWithRGBA(side, side, 2, std::move(pixels));
}

class GreetingController : public UIViewController, public UITextFieldDelegate {
public:
    static std::shared_ptr<GreetingController> create()
    {
        std::shared_ptr<GreetingController> controller(new GreetingController);
        controller->initWithNibName({}, nullptr);
        controller->setTitle(StandInTitle);
        return controller;
    }

    void viewDidLoad() override
    {
        auto root = view();
        root->setBackgroundColor(UIColor::rgb255(242, 242, 242));

        auto emblem = UIImageView::createWithImage(badgeImage());
        emblem->setFrame(CGRectMake(20, 85, 40, 40));
        root->addSubview(emblem);

        greeting_ = UILabel::create(CGRectMake(72, 80, 228, 50));
        greeting_->setText("欢迎使用 fieldlark 模拟器。输入名字，然后点“问候”。");
        greeting_->setNumberOfLines(0);
        greeting_->setFont(UIFont::systemFontOfSize(15));
        greeting_->setTextColor(UIColor::darkGrayColor());
        root->addSubview(greeting_);

        name_ = UITextField::create(CGRectMake(20, 150, 280, 40));
        name_->setPlaceholder("名字");
        name_->setBorderStyle(UITextBorderStyleRoundedRect);
        name_->setBackgroundColor(UIColor::whiteColor());
        name_->setFont(UIFont::systemFontOfSize(16));
        name_->layer().setCornerRadius(6);
        name_->layer().setBorderWidth(1);
        name_->layer().setBorderColor(UIColor::rgb255(214, 214, 214));
        name_->setDelegate(std::dynamic_pointer_cast<UITextFieldDelegate>(shared_from_this()));
        root->addSubview(name_);

        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        button->setFrame(CGRectMake(20, 210, 280, 44));
        button->setTitle("问候", UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->setBackgroundColor(barColor);
        button->layer().setCornerRadius(6);
        button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(17));
        std::weak_ptr<GreetingController> weak = std::static_pointer_cast<GreetingController>(shared_from_this());
        button->addTarget(
            [weak](const std::shared_ptr<UIControl>&) {
                if (auto self = weak.lock())
                    self->greet();
            },
            UIControlEventTouchUpInside);
        root->addSubview(button);

        navigationItem()->setRightBarButtonItem(UIBarButtonItem::createWithTitle(StandInListTitle,
            UIBarButtonItemStylePlain, [weak](const std::shared_ptr<UIBarButtonItem>&) {
                if (auto self = weak.lock())
                    self->navigationController()->pushViewController(makeStandInList(), true);
            }));
        navigationItem()->setLeftBarButtonItem(UIBarButtonItem::createWithTitle(StandInGalleryTitle,
            UIBarButtonItemStylePlain, [weak](const std::shared_ptr<UIBarButtonItem>&) {
                if (auto self = weak.lock())
                    self->navigationController()->pushViewController(makeStandInGallery(), true);
            }));
    }

    bool textFieldShouldReturn(const std::shared_ptr<UITextField>& field) override
    {
        field->resignFirstResponder();
        greet();
        return true;
    }

private:
    GreetingController() = default;

    void greet()
    {
        name_->resignFirstResponder();
        const std::string name = name_->text();
        if (name.empty()) {
            UIAlertView::create("提示", "请输入名字", {}, "确定", {})->show();
            return;
        }
        greeting_->setText("你好，" + name + "！");
    }

    std::shared_ptr<UILabel> greeting_;
    std::shared_ptr<UITextField> name_;
};

// The widgets' notices reach the window through the application's own delegate interface; the
// stand-in has no login library, so it answers none.
class StandInDelegate : public UIApplicationDelegate, public AppDelegateInterface {
public:
    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<UIApplication>& application,
        const nlohmann::json&) override
    {
        window_ = UIWindow::create(UIScreen::mainScreen().bounds());
        auto navigation = UINavigationController::create(GreetingController::create());
        navigation->navigationBar()->setBarTintColor(barColor);
        navigation->navigationBar()->setTintColor(UIColor::whiteColor());
        navigation->navigationBar()->setTitleTextAttributes(
            { UIFont::boldSystemFontOfSize(17), UIColor::whiteColor(), std::nullopt });
        window_->setRootViewController(navigation);
        application->setStatusBarStyle(UIStatusBarStyleLightContent);
        window_->makeKeyAndVisible();
        return true;
    }

    std::shared_ptr<UIWindow> window() const override { return window_; }

    std::shared_ptr<KPLoginClientService> loginService() const override { return nullptr; }
    std::shared_ptr<UIWindow> applicationWindow() const override { return window_; }
    void fieldlarkLogin() override { }
    void fieldlarkLogout() override { }
    void showUnreadMessage(long) override { }

private:
    std::shared_ptr<UIWindow> window_;
};

} // namespace

PhoneApplication standInApplication()
{
    PhoneApplication application;
    application.bundleIdentifier = StandInBundleIdentifier;
    application.displayName = StandInTitle;
    application.makeDelegate = [] {
        UIImageCatalog::shared().registerDirectory(base::artworkDirectory().string());
        return std::make_shared<StandInDelegate>();
    };
    return application;
}

} // namespace sim
