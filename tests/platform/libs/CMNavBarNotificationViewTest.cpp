#include "platform/libs/CMNavBarNotificationView.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

#include "LibsTestSupport.h"

using namespace platform;
using namespace fieldlark::test;

namespace {

class TapLog : public CMNavBarNotificationViewDelegate {
public:
    void didTapOnNotificationView(const std::shared_ptr<CMNavBarNotificationView>& notificationView) override
    {
        tags.push_back(notificationView->tag());
    }
    std::vector<long> tags;
};

class BannerTest : public ScreenFixture {
protected:
    std::shared_ptr<CMNavBarNotificationView> notify(const std::string& detail, long tag, double duration = 5)
    {
        auto banner = CMNavBarNotificationView::notifyWithText("禾岭通", detail, icon, duration);
        banner->setTag(tag);
        banner->setDelegate(log);
        return banner;
    }

    bool onScreen(const std::shared_ptr<CMNavBarNotificationView>& banner)
    {
        return banner->window() == window && driver->isVisible(*banner);
    }

    const std::shared_ptr<const UIImage> icon = UIImage::imageWithBitmap(Bitmap(40, 40, { 255, 255, 255, 255 }));
    std::shared_ptr<TapLog> log = std::make_shared<TapLog>();
};

TEST_F(BannerTest, ShowsAtTheTopForItsDurationThenGoes)
{
    auto banner = notify("您的待交接订单列表有更新，请点击查看", 1000);
    EXPECT_TRUE(banner->isShowing());
    EXPECT_EQ(banner->superview(), window);
    EXPECT_EQ(banner->frame(), (CGRect { { 0, 0 }, { 320, CMNavBarNotificationView::height } }));
    window->layoutIfNeeded();
    EXPECT_EQ(driver->findViewByText("禾岭通"), banner->textLabel());
    EXPECT_EQ(driver->findViewByText("您的待交接订单列表有更新，请点击查看"), banner->detailTextLabel());
    EXPECT_EQ(banner->imageView()->image(), icon);

    driver->advance(4.9);
    EXPECT_TRUE(onScreen(banner));
    driver->advance(0.1);
    EXPECT_TRUE(banner->isShowing()) << "sliding out";
    driver->advance(CMNavBarNotificationView::slideDuration + 0.01);
    EXPECT_FALSE(banner->isShowing());
    EXPECT_EQ(banner->superview(), nullptr);
    EXPECT_TRUE(log->tags.empty());
}

TEST_F(BannerTest, ATapTellsTheDelegateWithTheTagAndSendsTheBannerAway)
{
    auto button = UIButton::create({ { 0, 0 }, { 320, 64 } });
    int buttonTaps = 0;
    button->addTarget([&](const auto&) { ++buttonTaps; }, UIControlEventTouchUpInside);
    root->addSubview(button);

    auto banner = notify("您有新的待取货订单，请点击查看", 1001);
    driver->advance(1);
    ASSERT_TRUE(driver->tap(banner));
    EXPECT_EQ(log->tags, std::vector<long> { 1001 });
    EXPECT_EQ(buttonTaps, 0) << "the banner lies above the screen";
    driver->advance(CMNavBarNotificationView::slideDuration + 0.01);
    EXPECT_EQ(banner->superview(), nullptr);

    // Once it has gone, a tap there reaches the screen beneath and tells nobody.
    ASSERT_TRUE(driver->tapAt({ 160, 32 }));
    EXPECT_EQ(log->tags.size(), 1u);
    EXPECT_EQ(buttonTaps, 1);
}

TEST_F(BannerTest, BannersWaitTheirTurnInOrder)
{
    auto first = notify("first", 1000, 2);
    auto second = notify("second", 1001, 3);
    auto third = notify("third", 1002, 1);
    EXPECT_TRUE(onScreen(first));
    EXPECT_FALSE(second->isShowing());
    EXPECT_EQ(second->superview(), nullptr);

    driver->advance(2 + CMNavBarNotificationView::slideDuration + 0.01);
    EXPECT_FALSE(first->isShowing());
    EXPECT_TRUE(onScreen(second));
    EXPECT_FALSE(third->isShowing());

    // A tap lets the next one in early.
    ASSERT_TRUE(driver->tap(second));
    driver->advance(CMNavBarNotificationView::slideDuration + 0.01);
    EXPECT_TRUE(onScreen(third));
    EXPECT_EQ(log->tags, std::vector<long> { 1001 });
    driver->advance(1 + CMNavBarNotificationView::slideDuration + 0.01);
    EXPECT_EQ(third->superview(), nullptr);
}

TEST_F(BannerTest, AGoneDelegateOrWindowIsLeftAlone)
{
    auto banner = notify("delegate gone", 1000);
    log.reset();
    ASSERT_TRUE(driver->tap(banner));
    driver->advance(CMNavBarNotificationView::slideDuration + 0.01);
    EXPECT_EQ(banner->superview(), nullptr);

    // The window goes while a banner shows and another waits: the waiting one has no window.
    std::weak_ptr<CMNavBarNotificationView> showing = notify("showing", 1);
    auto waiting = notify("waiting", 2);
    driver.reset();
    root.reset();
    window.reset();
    EXPECT_TRUE(showing.expired());
    RunLoop::main().advance(10);
    EXPECT_FALSE(waiting->isShowing());
    EXPECT_EQ(waiting->superview(), nullptr);
}

} // namespace
