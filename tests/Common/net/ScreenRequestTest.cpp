#include "Common/net/ScreenRequest.h"

#include <gtest/gtest.h>

#include "Common/net/NetHUDView.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/net/NSURLError.h"
#include "tests/Common/NetFixture.h"

namespace {

using fieldlark::test::NetFixture;
using nlohmann::json;

// A screen as the application writes one: it owns its manager and takes its replies in members.
class ReplyScreen : public platform::UIViewController {
public:
    struct Page {
        int page = 0;
        std::string tag;
        std::optional<json> reply;
        std::optional<platform::NSError> error;
    };

    static std::shared_ptr<ReplyScreen> create()
    {
        std::shared_ptr<ReplyScreen> screen(new ReplyScreen());
        screen->manager = VcNetManager::initWithVc(screen);
        return screen;
    }

    void takeReply(const std::optional<json>& reply) { replies.push_back(reply); }
    void takePage(int page, const std::string& tag, const std::optional<json>& reply,
        const std::optional<platform::NSError>& error)
    {
        pages.push_back({ page, tag, reply, error });
    }

    std::shared_ptr<VcNetManager> manager;
    std::vector<std::optional<json>> replies;
    std::vector<Page> pages;

private:
    ReplyScreen() = default;
};

class ScreenRequestTest : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        if (HasFatalFailure())
            return;
        replyScreen = ReplyScreen::create();
        window->setRootViewController(replyScreen);
        window->layoutIfNeeded();
    }

    void TearDown() override
    {
        for (const auto& manager : managers)
            if (const auto alive = manager.lock())
                alive->invalidateSessionCancelingTasks(true);
        runUntil([&] {
            for (const auto& manager : managers)
                if (const auto alive = manager.lock(); alive && alive->runningRequestCount() > 0)
                    return false;
            return true;
        });
        replyScreen.reset();
        NetFixture::TearDown();
    }

    // Holds the next home request on the back-end until `releaseHeld`, so the screen can be looked
    // at (or dropped) while it runs.
    int64_t holdHome() { return holdRequests({ { "path", "/pzt/index" }, { "times", 1 } }); }

    bool awaitFinished(const std::shared_ptr<VcNetManager>& manager, long count)
    {
        return runUntil([&] { return manager->finishedRequestsForTesting() >= count; });
    }

    std::shared_ptr<ReplyScreen> replyScreen;
    // Every manager a test made, invalidated at the end.
    std::vector<std::weak_ptr<VcNetManager>> managers;
};

TEST_F(ScreenRequestTest, TheReplyReachesTheScreensHandlerAfterTheBoundValues)
{
    const auto manager = replyScreen->manager;
    managers.push_back(manager);
    ScreenRequest::send(*manager, homeRequest(), replyScreen, &ReplyScreen::takePage, 3, std::string("first"));
    ScreenRequest::send(*manager, homeRequest(), replyScreen, &ReplyScreen::takeReply);
    int lambdaReplies = 0;
    ScreenRequest::send(*manager, homeRequest(), replyScreen,
        [&lambdaReplies](ReplyScreen& screen, const std::optional<json>& reply) {
            ++lambdaReplies;
            screen.takeReply(reply);
        });
    ASSERT_TRUE(awaitFinished(manager, 3));

    ASSERT_EQ(replyScreen->pages.size(), 1u);
    const auto& page = replyScreen->pages[0];
    EXPECT_EQ(page.page, 3);
    EXPECT_EQ(page.tag, "first");
    ASSERT_TRUE(page.reply);
    EXPECT_EQ((*page.reply)["code"], json(0)) << page.reply->dump();
    EXPECT_FALSE(page.error);
    ASSERT_EQ(replyScreen->replies.size(), 2u);
    EXPECT_EQ(replyScreen->replies[0], page.reply);
    EXPECT_EQ(lambdaReplies, 1);
}

// `send` covers the screen with the progress view that a tap cancels, and the cancellation
// reaches a handler that takes the error; `sendWithoutProgressView` covers nothing.
TEST_F(ScreenRequestTest, TheProgressViewShowsAndCancelsOnlyForSend)
{
    const auto manager = replyScreen->manager;
    managers.push_back(manager);

    const int64_t held = holdHome();
    ScreenRequest::sendWithoutProgressView(*manager, homeRequest(), replyScreen, &ReplyScreen::takeReply);
    ASSERT_TRUE(runUntil([&] { return heldRequests(held) == 1; }));
    platform::RunLoop::main().runPending();
    EXPECT_EQ(platform::MBProgressHUD::HUDForView(replyScreen->view()), nullptr);
    EXPECT_EQ(manager->hud(), nullptr);
    releaseHeld(held);
    ASSERT_TRUE(awaitFinished(manager, 1));
    ASSERT_EQ(replyScreen->replies.size(), 1u);
    EXPECT_TRUE(replyScreen->replies[0]);

    holdHome();
    ScreenRequest::send(*manager, homeRequest(), replyScreen, &ReplyScreen::takePage, 1, std::string("cancelled"));
    ASSERT_TRUE(runUntil([&] { return platform::MBProgressHUD::HUDForView(replyScreen->view()) != nullptr; }));
    platform::RunLoop::main().advance(platform::MBProgressHUD::animationDuration + 0.1);
    const auto hud = platform::MBProgressHUD::HUDForView(replyScreen->view());
    ASSERT_TRUE(hud);
    const auto content = std::dynamic_pointer_cast<NetHUDView>(hud->customView());
    ASSERT_TRUE(content);
    ASSERT_TRUE(driver->tap(content)) << driver->lastError();
    ASSERT_TRUE(awaitFinished(manager, 2));
    ASSERT_EQ(replyScreen->pages.size(), 1u);
    EXPECT_EQ(replyScreen->pages[0].tag, "cancelled");
    EXPECT_FALSE(replyScreen->pages[0].reply);
    ASSERT_TRUE(replyScreen->pages[0].error);
    EXPECT_EQ(replyScreen->pages[0].error->code(), platform::NSURLErrorCancelled);
}

// The manager outlives its screen while its session runs; the reply then arrives and is counted,
// and nothing of it reaches the screen's members (under the sanitizers a call on the destroyed
// screen fails the test).
TEST_F(ScreenRequestTest, AScreenGoneBeforeItsReplyHearsNothing)
{
    std::weak_ptr<VcNetManager> manager = replyScreen->manager;
    managers.push_back(manager);
    int heard = 0;
    // Both requests are held, so both replies come after the screen has gone.
    const int64_t held = holdRequests({ { "path", "/pzt/index" }, { "times", 2 } });
    ScreenRequest::send(*replyScreen->manager, homeRequest(), replyScreen, &ReplyScreen::takePage, 1,
        std::string("late"));
    ScreenRequest::send(*replyScreen->manager, homeRequest(), replyScreen,
        [&heard](ReplyScreen&, const std::optional<json>&) { ++heard; });
    ASSERT_TRUE(runUntil([&] { return replyScreen->manager->hud() != nullptr && heldRequests(held) == 2; }));

    window->setRootViewController(screen);
    std::weak_ptr<ReplyScreen> gone = replyScreen;
    replyScreen.reset();
    ASSERT_TRUE(gone.expired());

    releaseHeld(held);
    ASSERT_TRUE(runUntil([&] {
        const auto alive = manager.lock();
        return alive && alive->finishedRequestsForTesting() == 2;
    }));
    EXPECT_EQ(heard, 0);
}

} // namespace
