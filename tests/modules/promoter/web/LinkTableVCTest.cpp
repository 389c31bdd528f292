// The promotion links screen of the whole application, reached from the home tile "推广链接",
// signed in against fieldlark-backend: the links request under its progress view, the QR image,
// copying, saving to the album, the share tiles, and what bad answers leave.

#include "tests/modules/promoter/RetailerPagesPhone.h"

#include <fstream>

#include "Common/net/VcNetManager.h"
#include "Common/widgets/ShareButton.h"
#include "modules/promoter/web/LinkTableVC.h"
#include "natter/NTApi.h"
#include "natter/media/NTMediaMessage.h"
#include "natter/media/NTWebpageObject.h"
#include "natter/requests/SendMessageToNTReq.h"
#include "platform/device/Device.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/device/PhotoAlbum.h"
#include "platform/device/UIPasteboard.h"
#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "src/KWApi/KWApiInterface.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/SendMessageToKWReq.h"
#include "tests/modules/tasks/HomeRecords.h"
#include "tests/support/ZbarReader.h"

using fieldlark::test::finishedRequests;

namespace {

constexpr char kLinksTitle[] = "注册栖槐账号，畅享正品网购生活";
constexpr char kLinksDescription[] = "网购上栖槐，省钱又轻松，正品行货，品质保证！";

// Each test starts signed in on the home screen. From there it reaches the links screen either
// through the home tile or through openLinks, and it scripts the back-end's answer beforehand with
// scriptLinks.
class LinkTableVCTest : public fieldlark::test::RetailerPagesTest {
protected:
    // The next links request answers as the fault says.
    // A fault for the next links request; answers its id.
    int64_t scriptLinks(nlohmann::json fault)
    {
        // The path ties the fault to the links request alone. Because times is 1, only the next
        // such request takes it, and any later opening of the screen gets the normal answer.
        fault["path"] = "/pzt/getPromotion";
        fault["times"] = 1;
        // The returned id is what releaseHeld needs for a hold fault. It falls back to 0 when the
        // reply has no id, which the EXPECT above would already have flagged.
        const auto reply = control("POST", "/control/faults", fault);
        EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
        return reply.value("id", int64_t { 0 });
    }

    // The share tile `tag` (1 to 4) of the phone or the PC panel, scrolled into view.
    std::shared_ptr<platform::UIView> tile(const std::shared_ptr<LinkTableVC>& screen, bool phone, long tag)
    {
        // The phone panel and the PC panel each carry their own share area and their own tags, so
        // both the panel and the area tag follow the same flag.
        const auto panel = phone ? screen->phoneLinkView() : screen->pcLinkView();
        const auto area = panel->viewWithTag(phone ? LinkTableVC::phoneShareAreaTag : LinkTableVC::pcShareAreaTag);
        // The phone panel is fully visible at offset 0. The PC panel needs the page scrolled to
        // its bottom. For example, a content height of 900 in a 600-point-tall scroll view gives
        // an offset of 300.
        screen->backgroundSV()->setContentOffset({ 0,
            phone ? 0 : screen->backgroundSV()->contentSize().height - screen->backgroundSV()->frame().size.height });
        driver->settle();
        // When no share area carries the tag, this returns nullptr, so the caller's tap assertion
        // is what reports it.
        return area ? area->viewWithTag(tag) : nullptr;
    }

    std::shared_ptr<platform::UIView> copyButton(const std::shared_ptr<LinkTableVC>& screen, bool phone)
    {
        // Scrolls to the top before looking up the button so that it is on screen when tapped.
        screen->backgroundSV()->setContentOffset({ 0, 0 });
        driver->settle();
        return (phone ? screen->phoneLinkView() : screen->pcLinkView())
            ->viewWithTag(phone ? LinkTableVC::phoneCopyTag : LinkTableVC::pcCopyTag);
    }

    bool tapSave(const std::shared_ptr<LinkTableVC>& screen)
    {
        screen->backgroundSV()->setContentOffset({ 0, 0 });
        driver->settle();
        // Only the first view found with the text is tapped, because the loop returns at once.
        // When there is none, the result is false.
        for (const auto& view : driver->findViewsByText("保存"))
            return driver->tap(view);
        return false;
    }

    std::vector<fieldlark::test::HomeClick> clicks() const
    {
        // The home records are read inside the application's context. This is why clicks and
        // pageViews enter the scope before reading.
        platform::ApplicationContext::Scope scope(appContext());
        return fieldlark::test::homeClicks();
    }
    std::vector<fieldlark::test::HomePageView> pageViews() const
    {
        platform::ApplicationContext::Scope scope(appContext());
        return fieldlark::test::homePageViews();
    }

    bool shows(const std::string& text)
    {
        // The pause is taken whether or not the text appeared, so the next check starts after it.
        const bool shown = runUntil([&] { return driver->findViewByText(text) != nullptr; });
        driver->advance(fieldlark::test::kPause);
        return shown;
    }

    std::size_t albumSize() const { return phone->device()->photoAlbum().photos().size(); }

    // What a reader makes of the QR image, drawn on white as the screen shows it.
    std::optional<std::string> readQR(const std::shared_ptr<const platform::UIImage>& image)
    {
        // An image that cannot become a bitmap yields nullopt, and the comparison with the
        // expected link then fails.
        const auto bitmap = platform::UIImageBitmap(image);
        if (!bitmap)
            return std::nullopt;
        // Each side gets a 16-point white margin, which is where the +32 comes from. This gives
        // the reader the light border it needs around the code. Nearest scaling keeps the module
        // edges sharp.
        platform::Bitmap page(bitmap->width() + 32, bitmap->height() + 32, { 255, 255, 255, 255 });
        page.drawImageInRect(*bitmap, { 16, 16, bitmap->width(), bitmap->height() }, platform::ScalingFilter::Nearest);
        const auto file = folder.path() / "links-qr.png";
        std::ofstream(file, std::ios::binary) << platform::PNGImageCodec::encode(page).value();
        return readCodeWithZbar(file);
    }
};

} // namespace

TEST_F(LinkTableVCTest, TheLinksArriveUnderTheProgressViewAndAreCopiedSavedAndShared)
{
    // Natter is installed before the screen opens so that tiles 1 and 2 can bring it to the front.
    // KW is never installed in this test.
    const auto natter = installNatter();
    // The answer waits, so the progress view is seen covering the screen.
    const int64_t held = scriptLinks({ { "hold", true } });
    ASSERT_TRUE(driver->tapText("推广链接")) << driver->lastError();
    const auto screen = std::dynamic_pointer_cast<LinkTableVC>(top());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), std::optional<std::string>("推广链接"));
    // The links answer is held, so the progress view stays up until releaseHeld.
    ASSERT_TRUE(runUntil([&] { return platform::MBProgressHUD::HUDForView(screen->view()) != nullptr; }));
    releaseHeld(held);
    EXPECT_TRUE(fieldlark::test::awaitScreenReplies(
        *driver, [&] { return finishedRequests(*screen) >= 1; }, screen->vcNetManger(), screen->view()));
    // The progress view has to be gone once the answer has been handled.
    EXPECT_FALSE(platform::MBProgressHUD::HUDForView(screen->view()));
    const auto views = pageViews();
    ASSERT_FALSE(views.empty());
    // The page view records the links page as current and the previous page by name.
    EXPECT_EQ(views.back().current, "tuiguang");
    EXPECT_EQ(views.back().previous, "wode");

    // The two links, and the phone link's QR image.
    const std::string phoneLink = screen->phoneShareURL().value_or("");
    const std::string pcLink = screen->pcShareURL().value_or("");
    // The "(none)" fallback makes both expected links fail to match when no tgid was stored.
    const std::string tgid = defaults()->stringForKey("tgid").value_or("(none)");
    // Both name the service's public host, which outlives this run's loopback ports.
    EXPECT_EQ(phoneLink, "http://delivery.fieldlark.test/m/tg/" + tgid);
    EXPECT_EQ(pcLink, "http://delivery.fieldlark.test/pc/tg/" + tgid);
    EXPECT_EQ(screen->phoneLinkLab()->text(), phoneLink);
    EXPECT_EQ(screen->pcLinkLab()->text(), pcLink);
    ASSERT_TRUE(screen->qrcodeIV()->image());
    EXPECT_EQ(readQR(screen->qrcodeIV()->image()), phoneLink);
    // The PC panel sits 13 points under the phone panel and the page scrolls to its bottom.
    EXPECT_EQ(screen->pcLinkView()->frame().origin.y, platform::CGRectGetMaxY(screen->phoneLinkView()->frame()) + 13);
    // The content height ends exactly at the PC panel's bottom edge, which is what lets tile()
    // scroll it into view.
    EXPECT_EQ(screen->backgroundSV()->contentSize().height, platform::CGRectGetMaxY(screen->pcLinkView()->frame()));

    // Copy, each link with its click.
    const struct {
        bool phone;
        std::string link;
        const char* click;
    } copies[] = { { true, phoneLink, "QHcountry_i_201507215|1" }, { false, pcLink, "QHcountry_i_201507215|7" } };
    for (const auto& c : copies) {
        SCOPED_TRACE(c.click);
        ASSERT_TRUE(driver->tap(copyButton(screen, c.phone))) << driver->lastError();
        EXPECT_EQ(platform::UIPasteboard::generalPasteboardOnDevice(*phone->device())->string(), c.link);
        EXPECT_TRUE(shows("复制成功"));
        EXPECT_EQ(clicks().back().id, c.click);
        EXPECT_EQ(clicks().back().curPage, "tuiguang");
        EXPECT_EQ(clicks().back().toPage, "");
    }

    // Save: one photo more, and the permission text when the album is closed to the application.
    const std::size_t photos = albumSize();
    ASSERT_TRUE(tapSave(screen)) << driver->lastError();
    ASSERT_TRUE(runUntil([] { return platform::UIAlertView::visibleAlert() != nullptr; }));
    // The success alert has an empty title.
    EXPECT_EQ(takeAlert(), (std::pair<std::string, std::string>("", "保存图片成功")));
    EXPECT_EQ(albumSize(), photos + 1);
    EXPECT_EQ(clicks().back().id, "QHcountry_i_201507215|6");
    // With the album denied, a second save must add nothing, so the count stays at one more than
    // the baseline.
    phone->device()->photoAlbum().setAuthorizationStatus(platform::ALAuthorizationStatusDenied);
    ASSERT_TRUE(tapSave(screen)) << driver->lastError();
    ASSERT_TRUE(runUntil([] { return platform::UIAlertView::visibleAlert() != nullptr; }));
    EXPECT_EQ(takeAlert(),
        (std::pair<std::string, std::string>("", "保存失败,请到\"设置-隐私-照片\"里打开禾岭通权限")));
    EXPECT_EQ(albumSize(), photos + 1);

    // Each tile shares its panel's link with the fixed texts and sends its own click.
    const std::string logo
        = platform::UIImagePNGRepresentation(platform::UIImage::imageNamed("share_logo")).value_or("");
    ASSERT_FALSE(logo.empty());
    for (const bool phonePanel : { true, false }) {
        const std::string link = phonePanel ? phoneLink : pcLink;
        // Click ids run from 2 to 5 for the phone tiles and from 8 to 11 for the PC tiles, rising
        // with the tag. For example, PC tag 3 gives 8 + 2 = 10.
        int click = phonePanel ? 2 : 8;
        for (long tag = 1; tag <= 4; ++tag, ++click) {
            SCOPED_TRACE(std::to_string(tag) + (phonePanel ? " phone" : " PC"));
            // Both counts are taken before the tap, so exactly one new natter opening or one new
            // KW send can be required.
            const auto natterBefore = natter->describe()["opened"].size();
            const auto kwBefore = kwSent().size();
            ASSERT_TRUE(driver->tap(tile(screen, phonePanel, tag))) << driver->lastError();
            driver->settle();
            // Tags 1 and 2 share through natter, and tags 3 and 4 share through KW.
            if (tag <= 2) {
                ASSERT_TRUE(runUntil(
                    [&] { return natter->isInFront() && natter->describe()["opened"].size() == natterBefore + 1; }));
                const auto record = natter->describe()["opened"].back()["record"];
                // Tag 1 sends scene "1", and tag 2 sends scene "0".
                EXPECT_EQ(record.value("scene", ""), tag == 1 ? "1" : "0");
                EXPECT_EQ(record.value("title", ""), kLinksTitle);
                EXPECT_EQ(record.value("description", ""), kLinksDescription);
                EXPECT_EQ(record.value("mediaUrl", ""), link);
                const auto thumb
                    = platform::NSData::dataWithBase64EncodedString(record["thumbData"].value("base64", ""));
                ASSERT_TRUE(thumb);
                // The thumbnail must be no larger than 32768 bytes.
                EXPECT_LE(thumb->size(), 32768u);
                // Natter's success shows once after moments, never after chat.
                natterAnswers(*natter, "发送");
                if (tag == 1) {
                    EXPECT_EQ(takeAlert(), (std::pair<std::string, std::string>("成功", "分享成功")));
                }
                // After tag 1's single alert is taken, and after tag 2 with none at all, no alert
                // may remain.
                EXPECT_EQ(takeAlert(), std::nullopt);
            } else {
                const auto sent = kwSent();
                ASSERT_EQ(sent.size(), kwBefore + 1);
                // Only tag 3 is sent with toOrchard set.
                EXPECT_EQ(sent.back().toOrchard, tag == 3);
                const auto req = std::dynamic_pointer_cast<SendMessageToKWReq>(sent.back().request);
                const auto news = req ? std::dynamic_pointer_cast<KWApiNewsObject>(req->message()) : nullptr;
                ASSERT_TRUE(news);
                EXPECT_EQ(news->title(), kLinksTitle);
                EXPECT_EQ(news->description(), kLinksDescription);
                EXPECT_EQ(news->url()->absoluteString(), link);
                EXPECT_EQ(news->previewImageData(), logo);
                EXPECT_EQ(news->cflag(), 0u);
                // KW is not on the phone: the share page opens in the system browser, and no alert shows.
                EXPECT_FALSE(takeAlert());
                const auto browser = phone->systemURLRequests(platform::SystemHandler::Browser);
                ASSERT_FALSE(browser.empty());
                // The browser URL begins with check2 for tag 3 and with check for tag 4. Only the
                // prefix is compared.
                EXPECT_TRUE(browser.back().URL.starts_with(tag == 3 ? "http://kwopenapi.fieldlark.test/api/check2?"
                                                                    : "http://kwopenapi.fieldlark.test/api/check?"))
                    << browser.back().URL;
            }
            EXPECT_EQ(clicks().back().id, "QHcountry_i_201507215|" + std::to_string(click));
            EXPECT_EQ(clicks().back().curPage, "tuiguang");
            EXPECT_EQ(clicks().back().toPage, "");
        }
    }
    // The total is 2 natter tiles on each of 2 panels, so 4 openings in all.
    EXPECT_EQ(natter->describe()["opened"].size(), 4u);
}

// Answers that bring no links, and a cancel from the progress view, leave the page empty: nothing
// is shared (neither library hears of it), saved or copied.
TEST_F(LinkTableVCTest, WithoutLinksNothingIsSharedSavedOrCopied)
{
    // Each case scripts one fault, and the request of the screen opened for that case consumes it.
    const struct {
        const char* name;
        nlohmann::json fault;
        bool cancel;
    } cases[] = {
        { "code 2001",
            { { "envelope",
                { { "code", 2001 }, { "msg", "无推广权限" }, { "data", { { "phoneLink", "http://x.test/a" } } } } } },
            false },
        { "not JSON", { { "body", "<html>busy</html>" }, { "contentType", "text/html" } }, false },
        { "data not an object", { { "envelope", { { "code", 0 }, { "msg", "" }, { "data", "http://x.test/a" } } } },
            false },
        { "an empty phone link",
            { { "envelope",
                { { "code", 0 }, { "msg", "" }, { "data", { { "phoneLink", "" }, { "pcLink", " " } } } } } },
            false },
        { "cancelled from the progress view", { { "hold", true } }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scriptLinks(c.fault);
        ASSERT_TRUE(driver->tapText("推广链接")) << driver->lastError();
        auto screen = std::dynamic_pointer_cast<LinkTableVC>(top());
        ASSERT_TRUE(screen);
        if (c.cancel) {
            ASSERT_TRUE(runUntil([&] { return platform::MBProgressHUD::HUDForView(screen->view()) != nullptr; }));
            // Waiting past the show animation lets the progress view's custom view exist and take
            // the tap.
            driver->advance(platform::MBProgressHUD::animationDuration + 0.1);
            const auto hud = platform::MBProgressHUD::HUDForView(screen->view());
            ASSERT_TRUE(hud && hud->customView());
            ASSERT_TRUE(driver->tap(hud->customView())) << driver->lastError();
        }
        // The request counts as finished even in the cancelled case.
        ASSERT_TRUE(fieldlark::test::awaitScreenReplies(
            *driver, [&] { return finishedRequests(*screen) >= 1; }, screen->vcNetManger(), screen->view()));
        // In every case the phone link label stays empty and no QR image is drawn.
        EXPECT_EQ(screen->phoneLinkLab()->text(), "");
        EXPECT_FALSE(screen->qrcodeIV()->image());
        EXPECT_EQ(takeAlert(), std::nullopt);

        // Tile 1 and tile 3 on each panel exercise both libraries' paths, and each must show the
        // empty-link toast.
        for (const bool phonePanel : { true, false }) {
            ASSERT_TRUE(driver->tap(tile(screen, phonePanel, 1))) << driver->lastError();
            EXPECT_TRUE(shows("分享链接不能为空"));
            ASSERT_TRUE(driver->tap(tile(screen, phonePanel, 3))) << driver->lastError();
            EXPECT_TRUE(shows("分享链接不能为空"));
        }
        // Neither natter nor KW may have received anything.
        EXPECT_FALSE(natterRecordLeft());
        EXPECT_TRUE(kwSent().empty());
        const std::size_t photos = albumSize();
        ASSERT_TRUE(tapSave(screen)) << driver->lastError();
        EXPECT_TRUE(shows("该死，系统找不到图片了，无法保存"));
        EXPECT_EQ(albumSize(), photos);
        // Save still logs click 6 even though nothing is saved.
        EXPECT_EQ(clicks().back().id, "QHcountry_i_201507215|6");
        ASSERT_TRUE(driver->tap(copyButton(screen, true))) << driver->lastError();
        EXPECT_TRUE(shows("该死，系统找不到链接了，无法复制"));
        EXPECT_EQ(clicks().back().id, "QHcountry_i_201507215|1");

        // The screen goes with its manager.
        std::weak_ptr<LinkTableVC> gone = screen;
        screen.reset();
        ASSERT_NO_FATAL_FAILURE(popToHome());
        EXPECT_TRUE(runUntil([&] { return gone.expired(); }));
    }
}

// A phone link too long for a QR code is shown, copied and shared; only saving has no image.
TEST_F(LinkTableVCTest, ALinkTooLongForAQRCodeIsStillCopiedAndShared)
{
    const auto natter = installNatter();
    // The prefix is 29 characters, and 29 + 2971 = 3000. That is more than a QR code can hold at
    // its largest size, which is at most 2953 bytes.
    const std::string link = "http://m.fieldlark.test/tg?x=" + std::string(2971, 'q');
    ASSERT_EQ(link.size(), 3000u);
    // The code is the string "0" here, and it has to be accepted like a numeric 0.
    scriptLinks({ { "envelope",
        { { "code", "0" }, { "msg", "" },
            { "data", { { "phoneLink", link }, { "pcLink", "http://pc.test/1" } } } } } });
    const auto screen = openLinks();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->phoneLinkLab()->text(), link);
    // The label shows the link, but no QR image exists for it.
    EXPECT_FALSE(screen->qrcodeIV()->image());

    const std::size_t photos = albumSize();
    ASSERT_TRUE(tapSave(screen)) << driver->lastError();
    EXPECT_TRUE(shows("该死，系统找不到图片了，无法保存"));
    EXPECT_EQ(albumSize(), photos);
    ASSERT_TRUE(driver->tap(copyButton(screen, true))) << driver->lastError();
    EXPECT_EQ(platform::UIPasteboard::generalPasteboardOnDevice(*phone->device())->string(), link);
    EXPECT_TRUE(shows("复制成功"));
    // Tile 2 shares through natter, which proves the long link reaches the share record unchanged.
    ASSERT_TRUE(driver->tap(tile(screen, true, 2))) << driver->lastError();
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && !natter->describe()["opened"].empty(); }));
    EXPECT_EQ(natter->describe()["opened"].back()["record"].value("mediaUrl", ""), link);
}

// A press dragged off the copy button copies nothing and leaves it white; a screen closed while
// its links request is on its way goes with it, and the late answer touches nothing.
TEST_F(LinkTableVCTest, ADraggedOffPressCopiesNothingAndAClosedScreenHearsNoAnswer)
{
    auto screen = openLinks();
    ASSERT_TRUE(screen);
    const auto board = platform::UIPasteboard::generalPasteboardOnDevice(*phone->device());
    board->setString("kept");
    // The cast is needed to read the button's background colour afterwards.
    const auto copy = std::dynamic_pointer_cast<platform::UIButton>(copyButton(screen, true));
    ASSERT_TRUE(copy);
    const std::size_t clicksBefore = clicks().size();
    // The press starts on the button but ends outside it, so no tap action runs.
    ASSERT_TRUE(driver->pressAndDragOut(copy)) << driver->lastError();
    driver->settle();
    EXPECT_EQ(board->string(), "kept");
    EXPECT_EQ(clicks().size(), clicksBefore);
    ASSERT_TRUE(copy->backgroundColor());
    // The button has to end up white again after the press is abandoned.
    EXPECT_EQ(*copy->backgroundColor(), platform::UIColor::whiteColor());
    screen.reset();
    ASSERT_NO_FATAL_FAILURE(popToHome());

    const int64_t held = scriptLinks({ { "hold", true } });
    // This baseline lets the test see the back-end log the request after the screen is gone.
    const std::size_t asked = logged("/pzt/getPromotion").size();
    ASSERT_TRUE(driver->tapText("推广链接")) << driver->lastError();
    std::weak_ptr<LinkTableVC> gone = std::dynamic_pointer_cast<LinkTableVC>(top());
    ASSERT_FALSE(gone.expired());
    // The screen is popped while its request is still held.
    ASSERT_NO_FATAL_FAILURE(popToHome());
    EXPECT_TRUE(runUntil([&] { return gone.expired(); }));
    // The back-end still answers the request the screen had started.
    releaseHeld(held);
    // The log growing proves that the answer came back only after the screen had already been
    // released.
    EXPECT_TRUE(runUntil([&] { return logged("/pzt/getPromotion").size() > asked; }));
    driver->settle();
    // The late answer pushes nothing, and home stays on top.
    EXPECT_EQ(top(), std::static_pointer_cast<platform::UIViewController>(home()));
}
