/*
 * Tests the QHMA reporting helpers on UIViewControllerHVK and QHMAModel, plus the screen-name and
 * bar-button helpers. QHMAModel::shareInstanceQHMA returns one holder whose single page-view
 * record and single click record are reused by every report. The first test sets fields, sends two
 * clicks and a page view, drains the library's queue and reads back the three stored rows. The
 * other tests check the pin with nobody signed in, previous and current screen names inside and
 * outside a navigation stack, and the back and search buttons' looks and popping. The last one
 * checks that those buttons do not keep their controller alive.
 */
#include "tests/Common/widgets/WidgetsPhone.h"

#include "Common/categories/UIViewControllerHVK.h"
#include "Common/models/QHMAModel.h"
#include "QHMA/QHMA.h"
#include "QHMA/QHMAClObject.h"
#include "QHMA/QHMAPVObject.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "tests/QHMA/QHMATestSupport.h"

using fieldlark::test::WidgetsTest;

namespace {

using RecordsTest = WidgetsTest;

// A bare view controller whose class name getCurrentVCName reports; the private constructor forces
// creation through create, which runs initWithNibName before handing the screen out.
class RecordsScreen : public platform::UIViewController {
public:
    static std::shared_ptr<RecordsScreen> create()
    {
        std::shared_ptr<RecordsScreen> screen(new RecordsScreen());
        screen->initWithNibName({}, nullptr);
        return screen;
    }

private:
    RecordsScreen() = default;
};

} // namespace

// Screens reuse the holder's two records for every report; each report keeps only what its own
// call set, with the pin, and "" in the fields the fetch reset.
TEST_F(RecordsTest, TwoClicksThenAPageViewLeaveThreeReportsWithOnlyTheirOwnValues)
{
    signIn("promoter_7");
    const auto screen = RecordsScreen::create();
    const auto first = QHMAModel::shareInstanceQHMA();
    const auto pv = first->qhPvObject();
    const auto click = first->qhClObject();
    // Set before any call: lat on the page-view record and skuID on the click record reappear in
    // the stored rows, showing that the fetch each report does resets only some fields.
    pv->lat = "39.9";
    click->skuID = "1001";

    // Each click passes an ID, the current page and a target, which the stored row holds as cls,
    // ctp and tar.
    UIViewControllerHVK::QHMAClickWithID(*screen, "QHcountry_i_201507214|7", "home", "cuxiao");
    UIViewControllerHVK::QHMAClickWithID(*screen, "QHcountry_i_201507215|2", "tuiguang", "");
    const auto holder = QHMAModel::shareInstanceQHMA();
    holder->qhPvObject()->currentPageUrl = "wode";
    holder->qhPvObject()->previousPageUrl = "home";
    // The page view is sent with the holder's own record after its current and previous pages are
    // set.
    QHMA::sendPagePv(holder->qhPvObject(), nullptr);

    EXPECT_EQ(holder, first);
    EXPECT_EQ(holder->qhPvObject(), pv) << "the holder hands out the same two records";
    EXPECT_EQ(holder->qhClObject(), click);
    EXPECT_EQ(click->clstagID, "") << "the page view's fetch reset the click record too";

    // The library stores what each call handed over, in call order, once its queue has run.
    fieldlark::test::qhmaDrain();
    const auto rows = fieldlark::test::qhmaStoredRows();
    // Three rows in call order: the two clicks, then the page view.
    ASSERT_EQ(rows.size(), 3u);
    const auto text = fieldlark::test::qhmaText;
    const struct {
        const char* name;
        std::string id, page, target;
    } expected[] = {
        { "first click", "QHcountry_i_201507214|7", "home", "cuxiao" },
        { "second click", "QHcountry_i_201507215|2", "tuiguang", "" },
    };
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].name);
        const auto& event = rows[i].data;
        EXPECT_EQ(text(event, "typ"), "cl");
        EXPECT_EQ(text(event, "pin"), "promoter_7");
        EXPECT_EQ(text(event, "cls"), expected[i].id);
        EXPECT_EQ(text(event, "ctp"), expected[i].page);
        EXPECT_EQ(text(event, "tar"), expected[i].target);
        // par and clp come out empty in both click rows; neither the test nor the click call sets
        // them.
        EXPECT_EQ(text(event, "par"), "");
        EXPECT_EQ(text(event, "clp"), "");
        EXPECT_EQ(text(event, "sku"), "1001") << "fields the fetch leaves alone stay";
    }
    const auto& pageView = rows[2].data;
    EXPECT_EQ(text(pageView, "typ"), "pv");
    EXPECT_EQ(text(pageView, "pin"), "promoter_7");
    EXPECT_EQ(text(pageView, "ctp"), "wode");
    EXPECT_EQ(text(pageView, "ref"), "home");
    // These page-view fields read empty, while lat, set at the start, is still there.
    for (const char* key : { "ldt", "uct", "par", "rpr", "cls", "tar" })
        EXPECT_EQ(text(pageView, key), "") << key;
    EXPECT_EQ(text(pageView, "lat"), "39.9");
}

TEST_F(RecordsTest, NobodySignedInLeavesThePinEmpty)
{
    signIn(std::nullopt);
    const auto holder = QHMAModel::shareInstanceQHMA();
    // With nobody signed in, the pin is absent on both records rather than set to some value.
    EXPECT_FALSE(holder->qhPvObject()->pin);
    EXPECT_FALSE(holder->qhClObject()->pin);
    EXPECT_EQ(holder->qhClObject()->clstagID, "");
}

TEST_F(RecordsTest, ScreenNamesAndTheBackButtonThatPops)
{
    const auto outside = RecordsScreen::create();
    // Outside a navigation stack there is no previous screen, reported as ""; the root of a stack
    // reports "root".
    EXPECT_EQ(UIViewControllerHVK::getPreviousVCName(*outside), "");
    EXPECT_EQ(UIViewControllerHVK::getCurrentVCName(*outside), "RecordsScreen");

    const auto root = RecordsScreen::create();
    const auto navigation = platform::UINavigationController::create(root);
    showRoot(navigation);
    EXPECT_EQ(UIViewControllerHVK::getPreviousVCName(*root), "root");

    const auto second = RecordsScreen::create();
    navigation->pushViewController(second, false);
    EXPECT_EQ(UIViewControllerHVK::getPreviousVCName(*second), "RecordsScreen");
    UIViewControllerHVK::setLeftBarItem(second);
    UIViewControllerHVK::setRightBarItemForSearch(second, [](platform::UIViewController&) {});
    // settle lets the push and the new bar items finish before the buttons are read.
    ASSERT_TRUE(driver().settle());

    const auto back
        = std::dynamic_pointer_cast<platform::UIButton>(second->navigationItem()->leftBarButtonItem()->customView());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frame().size, (platform::CGSize { 44, 44 }));
    EXPECT_EQ(back->imageForState(platform::UIControlStateNormal)->name(), "left_up_button");
    EXPECT_EQ(back->imageForState(platform::UIControlStateHighlighted)->name(), "left_down_button");
    // Insets of 12.5 top and bottom and 25 on the right shrink the image inside the 44-point
    // square.
    EXPECT_EQ(back->imageEdgeInsets(), (platform::UIEdgeInsets { 12.5, 0, 12.5, 25 }));
    const auto search
        = std::dynamic_pointer_cast<platform::UIButton>(second->navigationItem()->rightBarButtonItem()->customView());
    ASSERT_TRUE(search);
    EXPECT_EQ(search->imageForState(platform::UIControlStateNormal)->name(), "search_up_button");
    EXPECT_EQ(search->frame().size, (platform::CGSize { 35, 35 }));

    // Tapping the back button through the driver pops the second screen, leaving only the root.
    ASSERT_TRUE(driver().tap(back)) << driver().lastError();
    ASSERT_TRUE(driver().settle());
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(navigation->topViewController(), root);
}

// The bar buttons belong to the controller's navigation item: they must not keep it alive.
TEST_F(RecordsTest, TheBarButtonsDoNotKeepTheirControllerAlive)
{
    auto screen = RecordsScreen::create();
    UIViewControllerHVK::setLeftBarItem(screen);
    UIViewControllerHVK::setRightBarItemForSearch(screen, [](platform::UIViewController&) {});
    // The weak_ptr observes the screen without owning it, so expiry after the only strong
    // reference is dropped shows that nothing set up by the two helpers holds the controller
    // strongly.
    const std::weak_ptr<RecordsScreen> gone = screen;
    screen.reset();
    EXPECT_TRUE(gone.expired());
}
