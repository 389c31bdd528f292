// The pages the profile opens that show the promoter's data and the static pages: my information,
// the contracts, the download page and the business introduction, reached by taps against
// fieldlark-backend, with scripted replies where the demo data cannot show a case.

#include <gtest/gtest.h>

#include <fstream>

#include "Common/models/ContractModel.h"
#include "Common/net/VcNetManager.h"
#include "modules/promoter/profile/AboutVC.h"
#include "modules/promoter/profile/BusinessVC.h"
#include "modules/promoter/profile/ContractCell.h"
#include "modules/promoter/profile/ContractTableVC.h"
#include "modules/promoter/profile/MyInfoTableVC.h"
#include "platform/device/PNGImageCodec.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageRepresentation.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScrollView.h"
#include "tests/modules/promoter/ProfileSupport.h"
#include "tests/modules/promoter/ScreenReplies.h"
#include "tests/support/ZbarReader.h"

using fieldlark::test::ProfileTest;
using platform::CGRectGetMaxY;

namespace {

// Adds to ProfileTest the openers of the profile's data pages and a way to script one reply.
// lastPath and lastCount are shared with awaitRequests: a test sets lastCount to the current count
// of lastPath before it opens a screen, so the wait needs a request beyond those already sent.
// Left stale, the count could already be exceeded by an earlier request.
class ProfilePagesTest : public ProfileTest {
protected:
    // Opens "我的信息" and waits until its request has ended.
    std::shared_ptr<MyInfoTableVC> openMyInfo()
    {
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return void and cannot be used in
        // a function that returns a screen. A wrong top screen yields null, which callers then
        // assert on.
        tapRow("我的信息");
        auto screen = top<MyInfoTableVC>();
        EXPECT_TRUE(screen);
        if (screen) {
            EXPECT_TRUE(awaitRequests(screen));
        }
        return screen;
    }
    // Waits on the screen's own state instead of awaitRequests. The reply has been handled once
    // either the hint label shows or at least one contract is held. A failed load brings neither,
    // so tests that expect a failure open the page themselves.
    std::shared_ptr<ContractTableVC> openContracts()
    {
        tapRow("我的合同");
        auto screen = top<ContractTableVC>();
        EXPECT_TRUE(screen);
        if (screen) {
            EXPECT_TRUE(runUntil([&] { return !screen->hitLab()->isHidden() || !screen->contractArray().empty(); }));
        }
        return screen;
    }
    // Waits until the screen's request has gone out, its reply has been handled and its progress
    // view has faded out.
    template <class Screen>
    bool awaitRequests(const std::shared_ptr<Screen>& screen)
    {
        // The predicate reads lastPath and lastCount each time it is called, so it compares
        // against the values a test sets just before opening the screen.
        return fieldlark::test::awaitScreenReplies(
            *driver, [&] { return requests(lastPath) > lastCount; }, screen->netManager(), screen->view());
    }
    // A scripted JSON body for the next request of a path.
    void scriptReply(const std::string& path, const nlohmann::json& body)
    {
        // "times" 1 makes the script apply to one request only, and later requests of the path
        // reach the backend again. It must be added before the tap that sends the request.
        addFault({ { "path", path }, { "body", body.dump() }, { "contentType", "application/json" }, { "times", 1 } });
    }

    // Texts of the area labels of a block, in tag order.
    static std::vector<std::string> areaTexts(const std::shared_ptr<platform::UIView>& block, long firstTag)
    {
        std::vector<std::string> texts;
        // Tags are walked upward from firstTag until one has no UILabel, so a gap or a view of
        // another class ends the list. Labels tagged 100 to 103 give four texts; with no label at
        // firstTag the result is empty.
        for (long tag = firstTag;; ++tag) {
            auto label = std::dynamic_pointer_cast<platform::UILabel>(block->viewWithTag(tag));
            if (!label)
                return texts;
            texts.push_back(label->text());
        }
    }

    // Default for the person-info page; contract tests set their own path before opening.
    std::string lastPath = "/pzt/getPersonInfo";
    std::size_t lastCount = 0;
};

// What a reader makes of an image's pixels.
std::optional<std::string> profilePagesDecode(const std::shared_ptr<const platform::UIImage>& image,
    const std::string& file)
{
    const auto bitmap = platform::UIImageBitmap(image);
    // No bitmap or a failed PNG encoding yields nullopt, which then fails the comparison with the
    // expected text.
    if (!bitmap)
        return std::nullopt;
    const auto png = platform::PNGImageCodec::encode(*bitmap);
    if (!png.hasValue())
        return std::nullopt;
    // The stream is a temporary destroyed at the end of this statement, so the file is flushed and
    // closed before the reader opens it by path.
    std::ofstream(file, std::ios::binary) << png.value();
    return readCodeWithZbar(file);
}

} // namespace

TEST_F(ProfilePagesTest, MyInformationShowsThePromotersDataTheBarCodeAndTheAreasWithoutOverlap)
{
    // Taken before the tap, so the wait needs this screen's own request.
    lastCount = requests("/pzt/getPersonInfo");
    const auto screen = openMyInfo();
    ASSERT_TRUE(screen);
    // The name is awaited on its own, so the checks below read labels that the reply has filled.
    ASSERT_TRUE(runUntil([&] { return screen->nameLab()->text() == "王建国"; }));
    EXPECT_EQ(screen->institutionsLab()->text(), "河北省保定市涞水县石亭镇栖槐合作点");
    EXPECT_EQ(screen->cooperationNumLab()->text(), "HB1306230017");
    EXPECT_EQ(screen->accountLab()->text(), "demo_promoter");
    EXPECT_EQ(screen->phoneLab()->text(), "13812340001");
    ASSERT_TRUE(screen->userIcon()->image());
    EXPECT_EQ(screen->userIcon()->image()->name(), "user_pic");

    // The bar code comes from the download address and carries the code shown.
    ASSERT_TRUE(runUntil([&] { return screen->cooperationNumIV()->image() != nullptr; }));
    // Counted from the start of the log: one bar-code request in all for this page.
    const auto barCodeRequests = server_->requestLog().since(0, "/download/drawBarCode");
    ASSERT_EQ(barCodeRequests.size(), 1u);
    EXPECT_NE(barCodeRequests[0].target.find("cooperationCode=HB1306230017"), std::string::npos);
    EXPECT_EQ(profilePagesDecode(screen->cooperationNumIV()->image(), (folder.path() / "barcode.png").string()),
        "HB1306230017");

    // The areas in the order the service lists them.
    const auto reply = nlohmann::json::parse(server_->requestLog().since(0, "/pzt/getPersonInfo").back().responseBody);
    const auto promotion = reply["data"]["promotionAreas"].get<std::vector<std::string>>();
    const auto delivery = reply["data"]["deliveryAreas"].get<std::vector<std::string>>();
    ASSERT_EQ(promotion.size(), 4u);
    ASSERT_EQ(delivery.size(), 2u);
    // Promotion labels are tagged from 100 and delivery labels from 200.
    EXPECT_EQ(areaTexts(screen->popularizeViewBG(), 100), promotion);
    EXPECT_EQ(areaTexts(screen->deliveryViewBG(), 200), delivery);

    // The grown promotion block pushes the delivery block down; the line lies between them.
    const auto promotionFrame = screen->popularizeViewBG()->frame();
    const auto deliveryFrame = screen->deliveryViewBG()->frame();
    EXPECT_GT(promotionFrame.size.height, 100);
    // A 15-point gap separates the two blocks.
    EXPECT_EQ(deliveryFrame.origin.y, CGRectGetMaxY(promotionFrame) + 15);
    const auto middle = screen->bottomMiddleLine()->frame();
    EXPECT_GT(middle.origin.y, CGRectGetMaxY(promotionFrame));
    EXPECT_LT(CGRectGetMaxY(middle), deliveryFrame.origin.y);
    // The bottom view ends with the delivery block, and the scroll view's content ends with the
    // bottom view, so nothing lies below the delivery block in the scrollable area.
    EXPECT_EQ(screen->bottomView()->frame().size.height, CGRectGetMaxY(deliveryFrame));
    EXPECT_EQ(screen->backgroundSV()->contentSize().height, CGRectGetMaxY(screen->bottomView()->frame()));
}

TEST_F(ProfilePagesTest, MyInformationLaysOutScriptedAreasAndShowsNothingOnFailure)
{
    const std::string longArea
        = "河北省保定市涞水县石亭镇东街村、西街村、南关村、北关村以及周边的十二个自然村和三个新建小区";
    // The fields the scripted replies share; each case adds its own area lists.
    const nlohmann::json base = { { "staffName", "王建国" }, { "cooperationCode", "HB1" },
        { "cooperationName", "栖槐合作点" }, { "qhAccount", "demo_promoter" }, { "phone", "13812340001" } };
    {
        SCOPED_TRACE("empty lists");
        auto data = base;
        data["promotionAreas"] = nlohmann::json::array();
        data["deliveryAreas"] = nlohmann::json::array();
        // Scripted before lastCount is read and before the tap, so the screen's first request gets
        // this body.
        scriptReply("/pzt/getPersonInfo", { { "code", 0 }, { "data", data } });
        lastCount = requests("/pzt/getPersonInfo");
        const auto screen = openMyInfo();
        ASSERT_TRUE(screen);
        ASSERT_TRUE(runUntil([&] { return screen->nameLab()->text() == "王建国"; }));
        // With no areas, both blocks keep a height of 100. With the 15-point gap, a delivery
        // origin of 130 puts the bottom of the promotion block at 115.
        EXPECT_EQ(screen->popularizeViewBG()->frame().size.height, 100);
        EXPECT_EQ(screen->deliveryViewBG()->frame().size.height, 100);
        EXPECT_EQ(screen->deliveryViewBG()->frame().origin.y, 130);
        goBack();
    }
    {
        SCOPED_TRACE("a long area wraps");
        auto data = base;
        // Two long areas around a short one; the first label's height and the next label's
        // position show the wrap.
        data["promotionAreas"] = { longArea, "石亭镇", longArea + "二" };
        data["deliveryAreas"] = { "石亭镇全境" };
        scriptReply("/pzt/getPersonInfo", { { "code", 0 }, { "data", data } });
        lastCount = requests("/pzt/getPersonInfo");
        const auto screen = openMyInfo();
        ASSERT_TRUE(screen);
        // Tag 101 is the second promotion label, present only once the reply has been laid out.
        ASSERT_TRUE(runUntil([&] { return screen->popularizeViewBG()->viewWithTag(101) != nullptr; }));
        const auto first = screen->popularizeViewBG()->viewWithTag(100)->frame();
        const auto second = screen->popularizeViewBG()->viewWithTag(101)->frame();
        // The first label is taller than 24 points, and the next label follows 7 points below it.
        EXPECT_GT(first.size.height, 2 * 12);
        EXPECT_EQ(second.origin.y, CGRectGetMaxY(first) + 7);
        EXPECT_GT(screen->popularizeViewBG()->frame().size.height, 100);
        EXPECT_EQ(screen->deliveryViewBG()->frame().origin.y, CGRectGetMaxY(screen->popularizeViewBG()->frame()) + 15);
        goBack();
    }
    {
        SCOPED_TRACE("failure");
        // A server error with an HTML body, applied to one request.
        addFault(
            { { "path", "/pzt/getPersonInfo" }, { "status", 500 }, { "body", "<html>down</html>" }, { "times", 1 } });
        // Bar-code requests are counted first, to show that the failure asks for no bar code.
        const auto barCodes = requests("/download/drawBarCode");
        lastCount = requests("/pzt/getPersonInfo");
        const auto screen = openMyInfo();
        ASSERT_TRUE(screen);
        for (const auto& label : { screen->nameLab(), screen->institutionsLab(), screen->cooperationNumLab(),
                 screen->accountLab(), screen->phoneLab() })
            EXPECT_EQ(label->text(), "");
        EXPECT_FALSE(screen->userIcon()->image());
        EXPECT_FALSE(screen->cooperationNumIV()->image());
        EXPECT_EQ(requests("/download/drawBarCode"), barCodes);
    }
}

TEST_F(ProfilePagesTest, ContractsShowSixCardsInTheirAuditStates)
{
    lastPath = "/pzt/getContractInfo";
    lastCount = requests(lastPath);
    const auto screen = openContracts();
    ASSERT_TRUE(screen);
    // Waits for all six cards, then settles so the table has laid out its rows.
    ASSERT_TRUE(runUntil([&] { return screen->contractArray().size() == 6; }));
    ASSERT_TRUE(driver->settle());
    EXPECT_TRUE(screen->hitLab()->isHidden());
    const auto table = screen->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 6);
    // The expected audit states, row by row.
    const char* states[] = { "已过期", "审核通过", "审核通过", "提交待审核", "审核不通过", "待提交" };
    int unnumbered = 0;
    for (long row = 0; row < 6; ++row) {
        SCOPED_TRACE(row);
        const auto path = platform::NSIndexPath::indexPathForRow(row, 0);
        EXPECT_EQ(table->rectForRowAtIndexPath(path).size.height, 270);
        // Each row is scrolled to the top and laid out, so that its cell exists when it is read.
        table->scrollToRowAtIndexPath(path, platform::UITableViewScrollPositionTop, false);
        table->layoutIfNeeded();
        const auto cell = std::dynamic_pointer_cast<ContractCell>(table->cellForRowAtIndexPath(path));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->SignState()->text(), std::string("审核状态：") + states[row]);
        EXPECT_EQ(cell->SiteNum()->text(), "合作点编号：HB1306230017");
        EXPECT_EQ(cell->detailInfo()->text(), "注：合同内容以纸质合同为准");
        // rfind with position 0 tests that the text starts with the prefix.
        EXPECT_EQ(cell->SigningBodyLab()->text().rfind("签约主体：", 0), 0u);
        // A card whose number label holds only the prefix has no contract number; exactly one of
        // the six is such.
        if (cell->SignNum()->text() == "合同编号：")
            ++unnumbered;
    }
    EXPECT_EQ(unnumbered, 1);
}

TEST_F(ProfilePagesTest, APromoterWithoutContractsSeesTheHint)
{
    // Signs in again as another demo promoter, whose contract list produces the hint.
    logOut();
    signInAndOpenProfile("li_chunhua");
    lastPath = "/pzt/getContractInfo";
    lastCount = requests(lastPath);
    const auto screen = openContracts();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(runUntil([&] { return !screen->hitLab()->isHidden(); }));
    EXPECT_TRUE(driver->findViewByText("提示：您未签署电子合同，请查看纸质合同"));
}

TEST_F(ProfilePagesTest, ScriptedContractRepliesShowCardsTheHintOrTheLoadFailure)
{
    const nlohmann::json contract
        = { { "contractContent", "栖槐" }, { "cooperationNum", "HB9" }, { "applyDate", "2015-03-01" },
              { "effectiveDate", "2015-04-01" }, { "expirationDate", "2016-03-31" }, { "contractNo", "QH-1" } };
    // Audit states 5 and -1 lie outside the states shown by the demo cards.
    auto status5 = contract;
    status5["auditStatus"] = 5;
    auto statusMinus = contract;
    statusMinus["auditStatus"] = -1;
    struct Case {
        const char* name;
        nlohmann::json fault;
        std::size_t cards;
        bool hint;
        bool loadFailed;
    };
    // Builds a one-time JSON reply for the contract path.
    const auto body = [](const nlohmann::json& reply) {
        return nlohmann::json { { "path", "/pzt/getContractInfo" }, { "body", reply.dump() },
            { "contentType", "application/json" }, { "times", 1 } };
    };
    // Each case gives the fault, the cards expected, whether the hint shows and whether the
    // load-failed notice shows. A refusal and an empty list both show the hint. An HTML body
    // without a JSON content type and a dropped connection both show the notice. The first case
    // mixes two contracts with a string and a number, and only the two objects become cards.
    const Case cases[] = {
        { "unknown states, a non-object skipped",
            body({ { "code", 0 }, { "data", { status5, "text", statusMinus, 7 } } }), 2, false, false },
        { "refused", body({ { "code", 5000 }, { "msg", "busy" } }), 0, true, false },
        { "empty list", body({ { "code", 0 }, { "data", nlohmann::json::array() } }), 0, true, false },
        { "html", { { "path", "/pzt/getContractInfo" }, { "body", "<html>oops</html>" }, { "times", 1 } }, 0, false,
            true },
        { "dropped", { { "path", "/pzt/getContractInfo" }, { "drop", true }, { "times", 1 } }, 0, false, true },
    };
    lastPath = "/pzt/getContractInfo";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        addFault(c.fault);
        lastCount = requests(lastPath);
        // Not settled after the tap: settling could outlast the fading notice.
        ASSERT_TRUE(driver->tapText("我的合同"));
        ASSERT_TRUE(runUntil([&] { return top<ContractTableVC>() != nullptr; }));
        const auto screen = top<ContractTableVC>();
        // The notice fades, so it is looked for right away, before any settle.
        if (c.loadFailed) {
            EXPECT_TRUE(shows("加载失败"));
        } else {
            ASSERT_TRUE(runUntil([&] { return !screen->hitLab()->isHidden() || !screen->contractArray().empty(); }));
        }
        ASSERT_TRUE(driver->settle());
        EXPECT_EQ(screen->hitLab()->isHidden(), !c.hint);
        EXPECT_EQ(screen->contractArray().size(), c.cards);
        for (long row = 0; row < static_cast<long>(c.cards); ++row) {
            const auto cell = std::dynamic_pointer_cast<ContractCell>(
                screen->tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, 0)));
            ASSERT_TRUE(cell);
            // Unknown audit states leave the state label at its prefix, while the contract number
            // still shows.
            EXPECT_EQ(cell->SignState()->text(), "审核状态：");
            EXPECT_EQ(cell->SignNum()->text(), "合同编号：QH-1");
        }
        // Goes back to the profile, so the next case taps the row again and opens a fresh screen.
        goBack();
    }
}

TEST_F(ProfilePagesTest, TheDownloadPageShowsTheVersionAndAReadableQRCode)
{
    tapRow("扫码下载禾岭通");
    const auto about = top<AboutVC>();
    ASSERT_TRUE(about);
    // The version text is checked both on the label and as the driver finds it on screen.
    EXPECT_EQ(about->versionLabel()->text(), "V1.0.0版");
    EXPECT_TRUE(driver->findViewByText("V1.0.0版"));
    EXPECT_EQ(about->logoView()->frame().origin.y, 37);
    // The version label sits 6 points under the logo, whose top is at 37.
    EXPECT_EQ(about->versionLabel()->frame().origin.y, CGRectGetMaxY(about->logoView()->frame()) + 6);
    ASSERT_TRUE(about->qrCodeView()->image());
    // The QR code is decoded with zbar, and the address must begin with https.
    const auto address = profilePagesDecode(about->qrCodeView()->image(), (folder.path() / "about.png").string());
    ASSERT_TRUE(address);
    EXPECT_EQ(address->rfind("https://", 0), 0u);

    // Before version 8 the page starts below the navigation bar.
    auto facts = platform::DeviceFacts::current();
    // A system version below 8 is set for the device. A new page is created afterwards, so its
    // view is loaded after the change.
    facts.systemVersion = "7.1.2";
    platform::DeviceFacts::setCurrent(facts);
    const auto older = AboutVC::create();
    older->view();
    // 64 points lower than the 37 seen on the current system.
    EXPECT_EQ(older->logoView()->frame().origin.y, 101);
}

TEST_F(ProfilePagesTest, TheBusinessIntroductionStacksItsFourSectionsAndScrollsToTheLast)
{
    tapRow("业务介绍");
    const auto page = top<BusinessVC>();
    ASSERT_TRUE(page);
    // The header comes first, then the four sections in their stacking order.
    const std::shared_ptr<platform::UIView> sections[] = { page->headerView(), page->popularizeViewBG(),
        page->businessViewBG(), page->businessProblemBG(), page->clearingViewBG() };
    const char* headings[] = { "推广业务介绍", "配送业务介绍", "业务问题", "结算问题" };
    for (std::size_t i = 0; i < std::size(headings); ++i) {
        // Subview 1 of each section after the header is its heading label. at() throws when a
        // section has fewer than two subviews, which fails the test.
        const auto heading = std::dynamic_pointer_cast<platform::UILabel>(sections[i + 1]->subviews().at(1));
        ASSERT_TRUE(heading);
        EXPECT_EQ(heading->text(), headings[i]);
    }
    // The delivery section's last subview is its body text.
    const auto delivery = std::dynamic_pointer_cast<platform::UILabel>(page->businessViewBG()->subviews().back());
    ASSERT_TRUE(delivery);
    EXPECT_EQ(delivery->text(), "敬请期待。");
    // Each section starts where the one before it ends; the index is printed on failure.
    for (std::size_t i = 1; i < std::size(sections); ++i)
        EXPECT_EQ(sections[i]->frame().origin.y, CGRectGetMaxY(sections[i - 1]->frame())) << i;
    EXPECT_EQ(page->backgroundSV()->contentSize().height, CGRectGetMaxY(page->clearingViewBG()->frame()));
    // The content is taller than the scroll view's frame, so the page scrolls to reach the last
    // section.
    EXPECT_GT(page->backgroundSV()->contentSize().height, page->backgroundSV()->frame().size.height);
    // The questions are part of their section's text.
    const auto problems = std::dynamic_pointer_cast<platform::UILabel>(page->businessProblemBG()->subviews().back());
    ASSERT_TRUE(problems);
    // The seventh question is found within the section's body text.
    EXPECT_NE(problems->text().find("7、乡村推广员在推广过程中栖槐能给予哪些具体支持？"), std::string::npos);
}
