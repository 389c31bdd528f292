/*
 * Tests the share tile, the dial pill and the web dialler on the simulated phone. Each test
 * creates a widget with its create method and adds it to the window so the driver can hit-test it.
 * It then checks frames worked out from the registered image sizes, and which delegate hears a
 * tap. The recorder delegates keep what they receive in order. The CallWebView test runs a table
 * of numbers through callTelephoneWithNumber and compares the dialler requests the phone logs
 * before and after each settle.
 */
#include "tests/Common/widgets/WidgetsPhone.h"

#include "Common/widgets/CallPhoneView.h"
#include "Common/widgets/CallWebView.h"
#include "Common/widgets/ShareButton.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

using fieldlark::test::WidgetsTest;

namespace {

// Keeps every tile the callback reports, so the test can check that the tile passes itself and
// that its tag comes with it.
class TileTapRecorder : public ShareButtonDelegate {
public:
    void clickedShareButton(const std::shared_ptr<ShareButton>& button) override { tapped.push_back(button); }
    std::vector<std::shared_ptr<ShareButton>> tapped;
};

// Keeps every button passed to callPhone, so the test can check which subview the tap went to.
class CallTapRecorder : public CallPhoneViewDelegate {
public:
    void callPhone(const std::shared_ptr<platform::UIButton>& button) override { tapped.push_back(button); }
    std::vector<std::shared_ptr<platform::UIButton>> tapped;
};

// A delegate that answers neither operation.
class SilentWidgetDelegate : public ShareButtonDelegate, public CallPhoneViewDelegate { };

using TilesAndDialTest = WidgetsTest;

// Measures the dial text the way the expectations need it: 14-point system font with height 23,
// the pill's frame height. The expected pill widths are built from this value instead of fixed
// numbers.
platform::CGFloat dialTextWidth(const std::string& text)
{
    return CallPhoneView::getTextWidth(text, platform::UIFont::systemFontOfSize(14), 23);
}

} // namespace

// tile_icon is registered as 100 by 100 pixels at scale 2, so its image view is 50 by 50 points.
// The caption sits below it at y 58.
TEST_F(TilesAndDialTest, ATileShowsItsIconOverItsCaptionAndReportsItself)
{
    auto tile = ShareButton::create({ 40, 100, 50, 69 }, { 50, 50 });
    tile->setShareViewImage("tile_icon", "");
    tile->setShareViewText("签到");
    tile->setTag(7);
    window()->addSubview(tile);
    EXPECT_EQ(tile->iconIV()->frame(), (platform::CGRect { 0, 0, 50, 50 }));
    EXPECT_EQ(tile->iconIV()->image()->name(), "tile_icon");
    // An empty highlight name was passed, so the tile has no highlight image.
    EXPECT_FALSE(tile->highlightImage());
    EXPECT_EQ(tile->titleLab()->frame(), (platform::CGRect { 0, 58, 50, 12 }));
    EXPECT_EQ(tile->titleLab()->text(), "签到");
    EXPECT_EQ(tile->titleLab()->font(), platform::UIFont::systemFontOfSize(12));

    auto recorder = std::make_shared<TileTapRecorder>();
    tile->setDelegate(recorder);
    // tapText finds the caption through the window's hit-testing, so the tile must already be on
    // the window.
    ASSERT_TRUE(driver().tapText("签到")) << driver().lastError();
    ASSERT_EQ(recorder->tapped.size(), 1u);
    EXPECT_EQ(recorder->tapped[0], tile);
    EXPECT_EQ(recorder->tapped[0]->tag(), 7);

    // After the swap to a delegate that answers neither operation, the tap still succeeds, but the
    // recorder's count stays at one.
    auto silent = std::make_shared<SilentWidgetDelegate>();
    // The cast picks the ShareButtonDelegate base out of the two bases this delegate has.
    tile->setDelegate(std::static_pointer_cast<ShareButtonDelegate>(silent));
    EXPECT_TRUE(driver().tapText("签到"));
    EXPECT_EQ(recorder->tapped.size(), 1u);
}

TEST_F(TilesAndDialTest, ThePillFitsItsCountAndKeepsItsRightEdge)
{
    // Style 2 is the filled pill. Its corner radius is half the height of 23, which is 11.5. The
    // 22 by 30 pixel phone_icon becomes 11 by 15 points at y 4, which is (23 - 15) / 2.
    auto call = CallPhoneView::create({ 250, 100, 55, 23 }, 2);
    window()->addSubview(call);
    EXPECT_EQ(call->backgroundColor(), platform::UIColor::rgb255(232, 76, 59));
    EXPECT_EQ(call->layer().cornerRadius(), 11.5);
    EXPECT_EQ(call->iconIV()->frame(), (platform::CGRect { 10, 4, 11, 15 }));
    EXPECT_EQ(call->iconIV()->image()->name(), "phone_icon");
    EXPECT_EQ(call->callNumLab()->frame().origin.x, 23);
    EXPECT_EQ(call->callNumLab()->text(), "拨号");

    // With a count set, the width is the left inset 10, plus the icon 11, plus the gap 5, plus the
    // text width, plus the right inset 10. The pill grows to the left, so its right edge stays at
    // 250 + 55 = 305.
    call->setCallPhoneNumber(3);
    const auto textWidth = dialTextWidth("拨号(3)");
    EXPECT_EQ(call->callNumLab()->text(), "拨号(3)");
    EXPECT_DOUBLE_EQ(call->frame().size.width, 10 + 11 + 5 + textWidth + 10);
    EXPECT_DOUBLE_EQ(platform::CGRectGetMaxX(call->frame()), 305);
    EXPECT_EQ(call->backgroundBtn()->frame(), call->bounds());
    EXPECT_EQ(call->num(), 3);

    // A count of zero puts the plain text back. The frame and num keep their values from the count
    // of 3.
    const auto sized = call->frame();
    call->setCallPhoneNumber(0);
    EXPECT_EQ(call->callNumLab()->text(), "拨号");
    EXPECT_EQ(call->frame(), sized);
    EXPECT_EQ(call->num(), 3);
}

TEST_F(TilesAndDialTest, TheOutlinedAndTheWideLooks)
{
    // Style 1 is outlined: border 1, radius 4, red text and the red icon. Its insets are 5 on both
    // sides, and the right edge stays at 200 + 55 = 255.
    auto outlined = CallPhoneView::create({ 200, 100, 55, 23 }, 1);
    EXPECT_EQ(outlined->layer().borderWidth(), 1);
    EXPECT_EQ(outlined->layer().cornerRadius(), 4);
    EXPECT_EQ(outlined->callNumLab()->textColor(), platform::UIColor::rgb255(232, 76, 59));
    EXPECT_EQ(outlined->iconIV()->image()->name(), "phone_icon_red");
    EXPECT_EQ(outlined->callNumLab()->frame().origin.x, 21);
    outlined->setCallPhoneNumber(12);
    EXPECT_DOUBLE_EQ(outlined->frame().size.width, 5 + 11 + 5 + dialTextWidth("拨号(12)") + 5);
    EXPECT_DOUBLE_EQ(platform::CGRectGetMaxX(outlined->frame()), 255);

    // Style 3 keeps its frame and centres the icon and text as one group. The icon's x is (135 -
    // (textWidth + 11)) / 2, and its y is (30 - 15) / 2 = 7.5.
    auto wide = CallPhoneView::create({ 20, 100, 135, 30 }, 3);
    EXPECT_EQ(wide->layer().cornerRadius(), 3);
    EXPECT_EQ(wide->iconIV()->frame(), (platform::CGRect { 45, 7.5, 11, 15 }));
    wide->setCallPhoneNumber(2);
    // Measured at height 30, the wide button's frame height.
    const auto textWidth = CallPhoneView::getTextWidth("拨号(2)", platform::UIFont::systemFontOfSize(14), 30);
    EXPECT_EQ(wide->frame(), (platform::CGRect { 20, 100, 135, 30 })) << "the wide button keeps its frame";
    EXPECT_DOUBLE_EQ(wide->iconIV()->frame().origin.x, (135 - (textWidth + 11)) / 2);
    EXPECT_DOUBLE_EQ(wide->callNumLab()->frame().origin.x, wide->iconIV()->frame().origin.x + 11 + 5);
}

TEST_F(TilesAndDialTest, ATapAnywhereOnTheDialButtonGoesToTheDelegate)
{
    auto call = CallPhoneView::create({ 250, 100, 55, 23 }, 2);
    window()->addSubview(call);
    auto recorder = std::make_shared<CallTapRecorder>();
    call->setDelegate(recorder);
    // The point (252, 102) is 2 points inside the pill's top-left corner, clear of the icon and
    // the label. The delegate receives backgroundBtn, which covers the whole bounds.
    ASSERT_TRUE(driver().tapAt({ 252, 102 })) << driver().lastError();
    ASSERT_EQ(recorder->tapped.size(), 1u);
    EXPECT_EQ(recorder->tapped[0], call->backgroundBtn());

    // With the test's only reference dropped, the tap still completes.
    recorder.reset();
    EXPECT_TRUE(driver().tapAt({ 252, 102 })) << "a delegate that has gone hears nothing";
}

TEST_F(TilesAndDialTest, TheCallWebViewDialsOnlyWhatIsANumber)
{
    auto web = CallWebView::create();
    window()->addSubview(web);
    // The dialler view starts hidden, with alpha 0 and a size of -1 by -1.
    EXPECT_EQ(web->alpha(), 0);
    EXPECT_EQ(web->frame().size, (platform::CGSize { -1, -1 }));
    const struct {
        const char* name;
        std::string number;
        std::optional<std::string> dialled;
    } cases[] = {
        { "plain", "10086", "tel://10086" },
        { "spaces, dashes and brackets", "010-6688 1234", "tel://01066881234" },
        { "brackets and dots", "(010) 6688.1234", "tel://01066881234" },
        { "international, star and hash", "+86 10086*1#", "tel://+8610086*1%23" },
        { "empty", "", std::nullopt },
        { "only separators", " - ", std::nullopt },
        { "letters", "abc", std::nullopt },
        { "a query smuggled in", "10086&x=1", std::nullopt },
        { "another scheme", "10086/../http://x", std::nullopt },
    };
    // The cases show that spaces, dashes, brackets and dots are stripped. Digits, plus, star and
    // hash are kept, with the hash sent as %23. An input that is empty, holds only separators or
    // holds any other character returns false and loads nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The request log builds up across the cases, so each case compares against the count
        // taken just before it.
        const auto before = phone()->systemURLRequests(platform::SystemHandler::Dialler).size();
        EXPECT_EQ(web->callTelephoneWithNumber(c.number), c.dialled.has_value());
        // settle runs any queued URL open before the log is read.
        ASSERT_TRUE(driver().settle());
        const auto requests = phone()->systemURLRequests(platform::SystemHandler::Dialler);
        if (!c.dialled) {
            EXPECT_EQ(requests.size(), before) << "nothing is loaded";
            continue;
        }
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().URL, *c.dialled);
        // The request names the test bundle's identifier as its source application.
        EXPECT_EQ(requests.back().sourceApplication, bundleIdentifier);
    }
}
