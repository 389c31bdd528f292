#include "sim/StandInGallery.h"

#include "sim/StandInGalleryScreens.h"

#include "Common/widgets/CustomAlertView.h"
#include "Common/widgets/QHCycleScrollView.h"
#include "Common/widgets/QHNavTabBarVC.h"
#include "Common/widgets/QHSliderTabController.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

#include <string>

namespace sim {

namespace gallery {

using namespace platform;

std::shared_ptr<GalleryScreen> GalleryScreen::create(std::string title, Build build)
{
    std::shared_ptr<GalleryScreen> screen(new GalleryScreen());
    screen->initWithNibName({}, nullptr);
    screen->setTitle(std::move(title));
    // The screens lay out from the bottom of the navigation bar, as the application's do.
    screen->setEdgesForExtendedLayout(UIRectEdgeNone);
    screen->build_ = std::move(build);
    return screen;
}

void GalleryScreen::viewDidLoad()
{
    view()->setBackgroundColor(UIColor::rgb255(242, 242, 242));
    if (build_)
        build_(*this);
}

std::shared_ptr<UILabel> addLine(GalleryScreen& screen, const CGRect& frame, const std::string& text)
{
    auto label = UILabel::create(frame);
    label->setText(text);
    label->setNumberOfLines(0);
    label->setFont(UIFont::systemFontOfSize(14));
    label->setTextColor(UIColor::darkGrayColor());
    screen.view()->addSubview(label);
    return label;
}

void addRedButton(GalleryScreen& screen, const CGRect& frame, const std::string& title, std::function<void()> action)
{
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(frame);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->setBackgroundColor(UIColor::rgb255(232, 76, 61));
    button->layer().setCornerRadius(6);
    button->addTarget([action = std::move(action)](const std::shared_ptr<UIControl>&) { action(); },
        UIControlEventTouchUpInside);
    screen.view()->addSubview(button);
}

namespace {

// A list page: a few rows of text under the tab or slider title that shows it.
std::shared_ptr<UIViewController> makeListPage(const std::string& title, const std::string& rowText)
{
    return GalleryScreen::create(title, [title, rowText](GalleryScreen& page) {
        page.view()->setBackgroundColor(UIColor::whiteColor());
        for (int row = 0; row < 5; ++row)
            addLine(page, CGRectMake(16, 12 + 44 * row, 288, 32), rowText + " " + std::to_string(row + 1));
    });
}

class GalleryTabsListener : public QHNavTabBarVcDelegate {
public:
    explicit GalleryTabsListener(std::shared_ptr<UILabel> status)
        : status_(std::move(status))
    {
    }
    void barChangeTo(int index) override { status_->setText("当前标签：" + std::to_string(index)); }

private:
    std::shared_ptr<UILabel> status_;
};

} // namespace

std::shared_ptr<UIViewController> makeTabsScreen()
{
    return GalleryScreen::create("标签容器", [](GalleryScreen& screen) {
        std::vector<std::shared_ptr<UIViewController>> pages = { makeListPage("待交接", "待交接的包裹"),
            makeListPage("待配送", "待配送的包裹"), makeListPage("已完成", "已完成的包裹") };
        auto container = QHNavTabBarVC::initWithSubVCs(pages, screen.self());
        container->view()->setFrame(CGRectMake(0, 0, 320, 400));
        container->setScrollAnimation(true);
        auto status = addLine(screen, CGRectMake(16, 410, 288, 24), "当前标签：0");
        auto listener = std::make_shared<GalleryTabsListener>(status);
        container->setDelegate(listener);
        screen.keep(listener);
        container->setBadgeViewNumArray({ "3", "0", "12" });
    });
}

std::shared_ptr<UIViewController> makeSliderScreen()
{
    auto slider = QHSliderTabController::create();
    slider->setItems({ QHSliderTabController::makeItem("热销商品", makeListPage("热销商品", "热销商品")),
        QHSliderTabController::makeItem("促销活动", makeListPage("促销活动", "促销活动")) });
    slider->setNavBarTitle("热销专区");
    slider->setEdgesForExtendedLayout(UIRectEdgeNone);
    slider->setHidesBottomBarWhenPushed(true);
    return slider;
}

std::shared_ptr<UIViewController> makeCarouselScreen()
{
    return GalleryScreen::create("轮播", [](GalleryScreen& screen) {
        const UIColor colours[]
            = { UIColor::rgb255(232, 76, 61), UIColor::rgb255(240, 160, 40), UIColor::rgb255(60, 130, 200) };
        auto pages = std::make_shared<std::vector<std::shared_ptr<UIView>>>();
        for (int page = 0; page < 3; ++page) {
            auto view = UIView::create(CGRectMake(0, 0, 320, 100));
            view->setBackgroundColor(colours[page]);
            auto label = UILabel::create(CGRectMake(0, 30, 320, 40));
            label->setText("第 " + std::to_string(page + 1) + " 页");
            label->setTextAlignment(NSTextAlignmentCenter);
            label->setTextColor(UIColor::whiteColor());
            label->setFont(UIFont::boldSystemFontOfSize(22));
            view->addSubview(label);
            pages->push_back(view);
        }
        auto carousel = QHCycleScrollView::create(CGRectMake(0, 0, 320, 100), 2.5, "", "");
        auto lastTap = addLine(screen, CGRectMake(16, 180, 288, 24), "还没有点击");
        carousel->setTapActionBlock([lastTap](int index) {
            lastTap->setText("上次点击：序号 " + std::to_string(index));
            CustomAlertView::showAlertMessage("页面序号 " + std::to_string(index), [](bool) {});
        });
        carousel->setFetchContentViewAtIndex([pages](int index) {
            return index >= 0 && static_cast<std::size_t>(index) < pages->size()
                ? (*pages)[static_cast<std::size_t>(index)]
                : nullptr;
        });
        carousel->setTotalPagesCount([pages] { return static_cast<int>(pages->size()); });
        screen.view()->addSubview(carousel);
        addLine(screen, CGRectMake(16, 116, 288, 60),
            "每 2.5 秒翻到下一页；拖动时暂停，松手 2.5 秒后继续。点一下页面显示它的序号。");
    });
}

} // namespace gallery

namespace {

using namespace platform;

std::shared_ptr<UIViewController> (*const galleryScreenMakers[])()
    = { gallery::makeTabsScreen, gallery::makeSliderScreen, gallery::makeCarouselScreen, gallery::makePopUpScreen,
          gallery::makeSheetScreen, gallery::makeShareAndCallScreen, gallery::makeToastAndRatingScreen };

static_assert(std::size(galleryScreenMakers) == std::size(StandInGalleryRows));

} // namespace

std::shared_ptr<UIViewController> makeStandInGallery()
{
    return gallery::GalleryScreen::create(StandInGalleryTitle, [](gallery::GalleryScreen& screen) {
        std::weak_ptr<gallery::GalleryScreen> weak = screen.self();
        for (std::size_t row = 0; row < std::size(StandInGalleryRows); ++row) {
            auto button = UIButton::buttonWithType(UIButtonTypeCustom);
            button->setFrame(CGRectMake(0, 12 + 45 * static_cast<CGFloat>(row), 320, 44));
            button->setBackgroundColor(UIColor::whiteColor());
            button->setTitle(StandInGalleryRows[row], UIControlStateNormal);
            button->setTitleColor(UIColor::darkGrayColor(), UIControlStateNormal);
            button->setContentHorizontalAlignment(UIControlContentHorizontalAlignmentLeft);
            button->setContentEdgeInsets({ 0, 16, 0, 0 });
            button->addTarget(
                [weak, row](const std::shared_ptr<UIControl>&) {
                    if (auto self = weak.lock())
                        if (auto navigation = self->navigationController())
                            navigation->pushViewController(galleryScreenMakers[row](), true);
                },
                UIControlEventTouchUpInside);
            screen.view()->addSubview(button);
        }
    });
}

} // namespace sim
