// A goods page shared from the share panel of the whole application, signed in against
// fieldlark-backend: what reaches the Natter and KW libraries, what Natter on the phone is opened
// with, the alerts that tell the promoter how it went, and the clicks the panel sends.

#include "tests/modules/promoter/RetailerPagesPhone.h"

#include "Common/models/ShareModel.h"
#include "Common/widgets/QHPopUpButton.h"
#include "modules/promoter/web/PublicWebViewVC.h"
#include "modules/promoter/web/ShareTargets.h"
#include "natter/NTApi.h"
#include "natter/media/NTMediaMessage.h"
#include "natter/media/NTWebpageObject.h"
#include "natter/requests/SendMessageToNTReq.h"
#include "platform/foundation/NSData.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "src/KWApi/KWApiInterface.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/SendMessageToKWReq.h"
#include "tests/modules/tasks/HomeRecords.h"

namespace {

constexpr char kSharingItemPage[] = "http://item.fieldlark.test/m/item/1100201.html";

class WebPageSharingTest : public fieldlark::test::RetailerPagesTest {
protected:
    // Taps the first hot good, as the promoter opens a goods page, and waits for the page.
    std::shared_ptr<PublicWebViewVC> openFirstHotGood()
    {
        const auto picture = std::dynamic_pointer_cast<platform::UIImageView>(home()->hotSV()->viewWithTag(400));
        EXPECT_TRUE(picture && runUntil([&] { return picture->image() != platform::UIImage::imageNamed("hot1"); }));
        EXPECT_TRUE(driver->tap(home()->hotSV()->viewWithTag(300))) << driver->lastError();
        return awaitPage("商品详情");
    }

    std::shared_ptr<PublicWebViewVC> openItemPage(std::shared_ptr<ShareModel> model)
    {
        return pushPage(kSharingItemPage, "商品详情", std::move(model));
    }

    // Opens the share panel and taps the icon above the target's caption.
    void share(const std::shared_ptr<PublicWebViewVC>& page, const std::string& target)
    {
        ASSERT_FALSE(page->shareButton()->isHidden());
        ASSERT_TRUE(driver->tap(page->shareButton())) << driver->lastError();
        driver->settle();
        tapPanelItem(target);
    }

    void tapPanelItem(const std::string& target)
    {
        long index = 0;
        while (index < 4 && ShareTargets::targets[static_cast<std::size_t>(index)].panelTitle != target)
            ++index;
        ASSERT_LT(index, 4) << target;
        ASSERT_TRUE(driver->findViewByText(target));
        // The choice is made at the tap; the panel slides away as the test goes on.
        ASSERT_TRUE(driver->tap(driver->findViewByTag(QHPopUpButton::itemTagBase + index))) << driver->lastError();
    }

    // The last click sent; an empty one before any.
    fieldlark::test::HomeClick lastClick() const
    {
        platform::ApplicationContext::Scope scope(appContext());
        const auto clicks = fieldlark::test::homeClicks();
        return clicks.empty() ? fieldlark::test::HomeClick {} : clicks.back();
    }
};

std::shared_ptr<KWApiNewsObject> sharingKWNews(const KWSentRequest& sent)
{
    const auto req = std::dynamic_pointer_cast<SendMessageToKWReq>(sent.request);
    return req ? std::dynamic_pointer_cast<KWApiNewsObject>(req->message()) : nullptr;
}

} // namespace

TEST_F(WebPageSharingTest, AGoodsPageSharesToNatterAndOneSuccessShowsOnceAfterMoments)
{
    const auto natter = installNatter();
    const auto page = openFirstHotGood();
    ASSERT_TRUE(page);
    const auto model = page->shareModel();
    ASSERT_TRUE(model);
    const std::string tgid = defaults()->stringForKey("tgid").value_or("(none)");
    ASSERT_EQ(model->shareLinkUrl(), *page->urlString() + "?tgId=" + tgid);

    // The panel lists the four targets in order, left to right.
    ASSERT_TRUE(driver->tap(page->shareButton())) << driver->lastError();
    driver->settle();
    EXPECT_TRUE(driver->findViewByText("选择分享方式"));
    platform::CGFloat lastX = -1;
    for (const char* title : { "纳特动态圈", "纳特好友", "果园", "kw好友" }) {
        SCOPED_TRACE(title);
        const auto item = driver->findViewByText(title);
        ASSERT_TRUE(item);
        const platform::CGFloat x = driver->visibleRect(*item).origin.x;
        EXPECT_GT(x, lastX);
        lastX = x;
    }
    tapPanelItem("纳特动态圈");

    // Moments: Natter was opened from the application and read a media message with the goods' name
    // as both texts, a thumb it can show, and the link with the promoter's id.
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && !natter->describe()["opened"].empty(); }));
    const auto opened = natter->describe()["opened"].back();
    EXPECT_EQ(opened.value("url", ""), std::string("natter://app/") + ServiceConfig::natterAppID + "/sendreq/?");
    EXPECT_EQ(opened.value("source", ""), FieldlarkApplication::bundleIdentifier);
    const auto& record = opened["record"];
    EXPECT_EQ(record.value("command", ""), "1010");
    EXPECT_EQ(record.value("scene", ""), "1");
    EXPECT_EQ(record.value("objectType", ""), "5");
    EXPECT_EQ(record.value("title", ""), model->shareDescription());
    EXPECT_EQ(record.value("description", ""), model->shareDescription());
    EXPECT_EQ(record.value("mediaUrl", ""), model->shareLinkUrl());
    const auto thumbBytes
        = platform::NSData::dataWithBase64EncodedString(record["thumbData"].value("base64", "")).value_or("");
    EXPECT_LE(thumbBytes.size(), 32768u);
    const auto thumb = platform::UIImageBitmap(platform::UIImage::imageWithData(thumbBytes));
    ASSERT_TRUE(thumb);
    EXPECT_FALSE(thumb->isEmpty());
    const auto click = lastClick();
    EXPECT_EQ(click.id, "QHcountry_i_201507223|1");
    EXPECT_EQ(click.curPage, "webView");
    EXPECT_EQ(click.toPage, "natter");

    // Natter sends it, and its success shows once.
    natterAnswers(*natter, "发送");
    EXPECT_EQ(takeAlert(), (std::pair<std::string, std::string>("成功", "分享成功")));
    EXPECT_EQ(takeAlert(), std::nullopt);

    // Chat: scene 0, and Natter's success shows nothing.
    share(page, "纳特好友");
    ASSERT_TRUE(runUntil([&] { return natter->isInFront() && natter->describe()["opened"].size() == 2; }));
    EXPECT_EQ(lastClick().id, "QHcountry_i_201507223|2");
    natterAnswers(*natter, "发送");
    EXPECT_EQ(takeAlert(), std::nullopt);
    EXPECT_EQ(natter->describe()["opened"].back()["record"].value("scene", ""), "0");
}

TEST_F(WebPageSharingTest, WithoutNatterMomentsSaysTheCallFailedAndNoLaterSuccessShows)
{
    const auto page = openFirstHotGood();
    ASSERT_TRUE(page);
    share(page, "纳特动态圈");
    EXPECT_EQ(takeAlert(), (std::pair<std::string, std::string>("error", "调用失败")));
    // The record was written all the same, for a Natter that is not there.
    const auto left = natterRecordLeft();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->value("scene", ""), "1");
    // A refused share hears no success from Natter; a stray answer shows nothing.
    strayNatterAnswer();
    EXPECT_EQ(takeAlert(), std::nullopt);

    share(page, "纳特好友");
    ASSERT_TRUE(natterRecordLeft());
    EXPECT_EQ(natterRecordLeft()->value("scene", ""), "0");
    EXPECT_EQ(takeAlert(), std::nullopt) << "chat's outcome is not looked at";
}

TEST_F(WebPageSharingTest, KWGetsThePictureAddressOrThePNGOfTheShareImage)
{
    const auto page = openFirstHotGood();
    ASSERT_TRUE(page);
    const auto model = page->shareModel();
    ASSERT_TRUE(model && model->shareImgUrl());
    const struct {
        const char* target;
        bool orchard;
        const char* click;
    } targets[] = { { "果园", true, "QHcountry_i_201507223|3" }, { "kw好友", false, "QHcountry_i_201507223|4" } };
    for (const auto& t : targets) {
        SCOPED_TRACE(t.target);
        const auto before = kwSent().size();
        share(page, t.target);
        const auto sent = kwSent();
        ASSERT_EQ(sent.size(), before + 1);
        EXPECT_EQ(sent.back().toOrchard, t.orchard);
        const auto news = sharingKWNews(sent.back());
        ASSERT_TRUE(news);
        EXPECT_EQ(news->title(), "热卖商品");
        EXPECT_EQ(news->description(), model->shareDescription());
        ASSERT_TRUE(news->url());
        EXPECT_EQ(news->url()->absoluteString(), model->shareLinkUrl());
        ASSERT_TRUE(news->previewImageURL());
        EXPECT_EQ(news->previewImageURL()->absoluteString(), *model->shareImgUrl());
        EXPECT_FALSE(news->previewImageData());
        EXPECT_EQ(news->cflag(), 0u);
        // KW is not on the phone: the share page opens in the system browser, and no alert shows.
        EXPECT_FALSE(takeAlert());
        const auto browser = phone->systemURLRequests(platform::SystemHandler::Browser);
        ASSERT_FALSE(browser.empty());
        EXPECT_TRUE(browser.back().URL.starts_with("http://kwopenapi.fieldlark.test/api/check")) << browser.back().URL;
        EXPECT_EQ(lastClick().id, t.click);
        EXPECT_EQ(lastClick().toPage, "kw");
    }

    // A goods share without a picture address: the share image itself, fitted to 60 × 60, as PNG;
    // without texts, the page's title stands for them.
    auto bare = ShareModel::create();
    bare->setShareLinkUrl(std::string(kSharingItemPage));
    bare->setShareImg(platform::UIImage::imageWithBitmap(platform::Bitmap(200, 100, { 30, 120, 200, 255 })));
    const auto second = openItemPage(bare);
    ASSERT_TRUE(second);
    ASSERT_TRUE(bare->shareImg());
    EXPECT_EQ(bare->shareImg()->size().width, 60);
    EXPECT_EQ(bare->shareImg()->size().height, 60);
    share(second, "kw好友");
    const auto news = sharingKWNews(kwSent().back());
    ASSERT_TRUE(news);
    EXPECT_FALSE(news->previewImageURL());
    EXPECT_EQ(news->previewImageData(), platform::UIImagePNGRepresentation(bare->shareImg()));
    EXPECT_EQ(news->title(), "商品详情");
    EXPECT_EQ(news->description(), "商品详情");
    EXPECT_FALSE(takeAlert());
    share(second, "纳特好友");
    const auto left = natterRecordLeft();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->value("title", ""), "商品详情");
    EXPECT_EQ(left->value("description", ""), "商品详情");
}

TEST_F(WebPageSharingTest, APageWithoutShareContentSharesNothingButCountsTheChoice)
{
    const auto page = openItemPage(nullptr);
    ASSERT_TRUE(page);
    const struct {
        const char* target;
        const char* click;
    } targets[] = { { "纳特动态圈", "QHcountry_i_201507223|1" }, { "果园", "QHcountry_i_201507223|3" } };
    for (const auto& t : targets) {
        SCOPED_TRACE(t.target);
        ASSERT_NO_FATAL_FAILURE(share(page, t.target));
        EXPECT_TRUE(runUntil([&] { return driver->findViewByText("此内容不支持分享！") != nullptr; }));
        EXPECT_EQ(lastClick().id, t.click);
        EXPECT_FALSE(natterRecordLeft());
        EXPECT_TRUE(kwSent().empty());
        EXPECT_EQ(takeAlert(), std::nullopt);
        driver->advance(fieldlark::test::kPause);
    }
}

// Each KW result code with a message shows it under "Error" with "取消"; a send, a share that
// goes on in the background, a flag KW lacks and unknown codes show nothing.
TEST_F(WebPageSharingTest, KWResultCodesShowTheirMessages)
{
    const auto page = openItemPage(nullptr);
    ASSERT_TRUE(page);
    const struct {
        int code;
        std::optional<std::string> message;
    } cases[] = {
        { -1, "发送失败" },
        { 1, "未安装手Q" },
        { 2, "API接口不支持" },
        { 3, "发送参数错误" },
        { 4, "发送参数错误" },
        { 5, "发送参数错误" },
        { 6, "App未注册" },
        { 10000, "空间分享不支持纯文本分享，请使用图文分享" },
        { 10001, "空间分享不支持纯图片分享，请使用图文分享" },
        { 0, std::nullopt },
        { 7, std::nullopt },
        { 8, std::nullopt },
        { 42, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        {
            platform::ApplicationContext::Scope scope(appContext());
            page->handleSendResult(c.code);
        }
        driver->settle();
        const auto alert = platform::UIAlertView::visibleAlert();
        EXPECT_EQ(alert != nullptr, c.message.has_value());
        if (alert) {
            EXPECT_EQ(alert->numberOfButtons(), 1);
            EXPECT_EQ(alert->buttonTitleAtIndex(0), "取消");
        }
        const auto shown = takeAlert();
        if (c.message) {
            EXPECT_EQ(shown, (std::pair<std::string, std::string>("Error", *c.message)));
        }
    }
}
