/*
 * Drives HVKNetManager against NetFixture's fake back-end, arming one fault on "/pzt/getFee" per
 * case. For each case it checks which of the finish and fail blocks ran, which error message the
 * alert showed, and that the indicator is shown while the request runs and hidden after it. A
 * second test checks HVKIndicatorView's size, its centring in its host and its rotation animation.
 */
#include "Common/net/HVKNetManager.h"

#include <gtest/gtest.h>

#include "Common/net/HVKIndicatorView.h"
#include "platform/uikit/UIAlertView.h"
#include "tests/Common/NetFixture.h"

namespace {

using fieldlark::test::NetFixture;
using nlohmann::json;

class HVKNetManagerTest : public NetFixture { };

TEST_F(HVKNetManagerTest, JudgesRepliesByTheTextCodeOne)
{
    struct Case {
        const char* name;
        json fault;
        bool finishes;
        std::optional<std::string> alert;
    };
    // Only the text "1" under code finishes. A numeric 1 fails, and so do a non-JSON body and a
    // dropped connection, each showing the fixed network-error message. A "0" reply with errormsg
    // shows that message instead.
    const Case cases[] = {
        { "code is the text 1", { { "envelope", { { "code", "1" }, { "data", "ok" } } } }, true, std::nullopt },
        { "code is the number 1", { { "envelope", { { "code", 1 } } } }, false, "网络错误！" },
        { "code 0 with its own text", { { "envelope", { { "code", "0" }, { "errormsg", "余额不足" } } } }, false,
            "余额不足" },
        { "a body that is not JSON", { { "status", 200 }, { "body", "<html></html>" } }, false, "网络错误！" },
        { "a transport failure", { { "drop", true } }, false, "网络错误！" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        json fault = c.fault;
        // The fault is tied to this path and used once, so a later case cannot meet a leftover
        // fault.
        fault["path"] = "/pzt/getFee";
        fault["times"] = 1;
        addFault(fault);

        auto setup = HVKRequestSetup::create();
        setup->setReqeustMethod(1);
        setup->setFullURL(deliveryURL("getFee"));
        auto show = HVKNetShowSetup::create();
        show->setIfNeedAlertError(true);
        auto indicator = HVKIndicatorView::showInView(screen->view());
        // Stopped first, which also hides it, so the next check shows that the manager itself
        // makes it visible again.
        indicator->stopAnimating();
        show->setIndicator(indicator);
        std::optional<json> finished;
        std::optional<platform::NSError> failed;
        show->setFinishBlock([&](const json& reply) { finished = reply; });
        show->setFailBlock([&](const platform::NSError& error) { failed = error; });

        HVKNetManager::create()->startWithNetSetup(setup, show);
        EXPECT_FALSE(indicator->isHidden()) << "the indicator spins while the request runs";
        // Waits until a block has run and the indicator has been hidden again.
        ASSERT_TRUE(runUntil([&] { return (finished || failed) && indicator->isHidden(); }));
        EXPECT_EQ(finished.has_value(), c.finishes);
        if (finished) {
            EXPECT_EQ((*finished)["data"], "ok");
        }
        if (!c.finishes) {
            ASSERT_TRUE(failed);
            // Every failing case is expected to produce the same domain, code -1 and description,
            // whatever the cause.
            EXPECT_EQ(failed->domain(), "ServerReturnErrorDomain");
            EXPECT_EQ(failed->code(), -1);
            EXPECT_EQ(failed->localizedDescription(), "服务器处理问题");
        }
        const auto alert = platform::UIAlertView::visibleAlert();
        // nullopt on both sides when no alert is showing, as in the success case.
        EXPECT_EQ(alert ? alert->message() : std::nullopt, c.alert);
        if (alert)
            alert->dismissWithClickedButtonIndex(0, false);
        indicator->removeFromSuperview();
    }
}

TEST(HVKIndicatorViewTest, SpinsCentredInItsViewUntilStopped)
{
    auto host = platform::UIView::create({ { 0, 0 }, { 200, 100 } });
    auto indicator = HVKIndicatorView::showInView(host);
    EXPECT_EQ(indicator->superview(), host);
    EXPECT_EQ(indicator->center(), host->center());
    // Expected at a fixed 19 by 19 points, whatever the host's size.
    EXPECT_EQ(indicator->frame().size, (platform::CGSize { 19, 19 }));
    EXPECT_NE(indicator->circleLayer()->animationForKey("rotateAnimation"), nullptr);
    indicator->stopAnimating();
    // Stopping removes the animation stored under "rotateAnimation" and hides the view.
    EXPECT_EQ(indicator->circleLayer()->animationForKey("rotateAnimation"), nullptr);
    EXPECT_TRUE(indicator->isHidden());
}

} // namespace
