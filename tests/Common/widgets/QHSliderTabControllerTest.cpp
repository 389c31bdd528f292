/*
 * Tests a controller that shows a strip of title buttons, with a red line under the selected one,
 * above a paged scroll view holding one page controller per item. SliderPage counts its
 * will-appear and will-disappear calls. This lets the tests check that the slider passes
 * appearance on to the page it shows, both on switching and when the slider itself is covered or
 * shown. The fixture builds pages and items, sets the items and the nav bar title, and shows the
 * slider as root. Title buttons are found by tag, 1122 plus index, and a title in the red colour
 * marks selection. The last test changes the reported system version and checks the frames of the
 * strip and pages.
 */
#include "tests/Common/widgets/WidgetsPhone.h"

#include "Common/widgets/QHSliderTabController.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/uikit/UIButton.h"

using fieldlark::test::WidgetsTest;

namespace {

// A list page that counts what the slider tells it.
class SliderPage : public platform::UIViewController {
public:
    // The private constructor means a page exists only as a shared pointer that has gone through
    // initWithNibName.
    static std::shared_ptr<SliderPage> create()
    {
        std::shared_ptr<SliderPage> page(new SliderPage());
        page->initWithNibName({}, nullptr);
        return page;
    }
    void viewWillAppear(bool animated) override
    {
        // Counts the call and then passes it on, so the base still tracks the appearance state the
        // tests read.
        ++willAppear;
        UIViewController::viewWillAppear(animated);
    }
    void viewWillDisappear(bool animated) override
    {
        ++willDisappear;
        UIViewController::viewWillDisappear(animated);
    }
    int willAppear = 0;
    int willDisappear = 0;

private:
    SliderPage() = default;
};

class SliderTest : public WidgetsTest {
protected:
    void makeSlider(int pageCount)
    {
        slider = QHSliderTabController::create();
        std::vector<std::shared_ptr<QHSliderTabController::Item>> items;
        for (int i = 0; i < pageCount; ++i) {
            pages.push_back(SliderPage::create());
            // The first item gets one title and every other item another.
            items.push_back(QHSliderTabController::makeItem(i == 0 ? "热销商品" : "促销活动", pages.back()));
        }
        // The items are set before showRoot, so the first page appears together with the slider.
        slider->setItems(items);
        slider->setNavBarTitle("热销专区");
        showRoot(slider);
    }

    std::shared_ptr<platform::UIButton> titleButton(int index) const
    {
        return std::dynamic_pointer_cast<platform::UIButton>(slider->titleView()->viewWithTag(1122 + index));
    }

    bool isSelected(int index) const
    {
        // Selection is read from the normal title colour: red 232, 76, 61 means selected.
        return titleButton(index)->titleColorForState(platform::UIControlStateNormal)
            == platform::UIColor::rgb255(232, 76, 61);
    }

    std::shared_ptr<QHSliderTabController> slider;
    std::vector<std::shared_ptr<SliderPage>> pages;
};

} // namespace

TEST_F(SliderTest, TwoItemsShareTheStripAndTheRedLineMovesUnderTheTitle)
{
    makeSlider(2);
    EXPECT_EQ(slider->title(), "热销专区");
    EXPECT_EQ(slider->totalPage(), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(titleButton(i));
        // Two buttons split the 320 points into 160 each, 35 high.
        EXPECT_EQ(titleButton(i)->frame(), (platform::CGRect { 160.0 * i, 0, 160, 35 }));
    }
    std::vector<platform::CGFloat> separators;
    for (const auto& view : slider->titleView()->subviews())
        if (view->frame().size == platform::CGSize { 0.5, 15 })
            separators.push_back(view->frame().origin.x);
    // The 0.5-wide separator is centred on the border between the two buttons: 160 - 0.25 =
    // 159.75.
    EXPECT_EQ(separators, std::vector<platform::CGFloat> { 159.75 });

    const auto& line = slider->redLineView();
    ASSERT_TRUE(line);
    // The 60 by 2 line starts at x 30 and animates to its place, so the clock is advanced 0.3 s.
    EXPECT_EQ(line->frame().size, (platform::CGSize { 60, 2 }));
    EXPECT_TRUE(driver().isBusy()) << "the line moves from its creation place at x 30";
    advance(0.3);
    // Centred under the first title: 80 - 60 / 2 = 50, and y 38 is 3 below the 35-high buttons.
    EXPECT_EQ(line->frame().origin, (platform::CGPoint { 50, 38 }));
    EXPECT_TRUE(isSelected(0));
    EXPECT_FALSE(isSelected(1));

    ASSERT_TRUE(driver().tap(titleButton(1))) << driver().lastError();
    ASSERT_TRUE(driver().settle());
    // Under the second title: 160 + 50 = 210.
    EXPECT_EQ(line->frame().origin.x, 210);
    EXPECT_TRUE(isSelected(1));
    EXPECT_EQ(slider->scrollView()->contentOffset().x, 320);
    EXPECT_EQ(pages[1]->view()->frame().origin.x, 320);
}

// Every showing of a page tells it that it appears, its first included (the page sends its page
// view from there), and the slider's own appearance goes on to the page it shows; the calls stay
// balanced.
TEST_F(SliderTest, APageHearsEachShowingItsFirstIncludedAndTheShownTitleShowsItAgain)
{
    makeSlider(2);
    const auto items = slider->items();
    EXPECT_TRUE(items[0]->isloaded) << "the caller sees the first page loaded";
    EXPECT_FALSE(items[1]->isloaded);
    EXPECT_EQ(pages[0]->willAppear, 1) << "the first page appears with the slider";
    EXPECT_EQ(pages[0]->appearance(), platform::UIViewController::Appearance::Appeared);
    // Only the shown page is a child controller.
    EXPECT_EQ(slider->childViewControllers(), (std::vector<std::shared_ptr<platform::UIViewController>> { pages[0] }));

    ASSERT_TRUE(driver().tap(titleButton(1)));
    EXPECT_TRUE(items[1]->isloaded);
    EXPECT_EQ(pages[1]->willAppear, 1) << "a first showing is an appearance too";
    EXPECT_EQ(pages[0]->willDisappear, 1);
    EXPECT_EQ(pages[0]->appearance(), platform::UIViewController::Appearance::Disappeared);
    EXPECT_EQ(slider->childViewControllers(), (std::vector<std::shared_ptr<platform::UIViewController>> { pages[1] }));
    EXPECT_EQ(pages[0]->view()->superview(), slider->scrollView()) << "the page left stays at its place";

    ASSERT_TRUE(driver().tap(titleButton(0)));
    EXPECT_EQ(pages[0]->willAppear, 2);
    EXPECT_EQ(pages[1]->willDisappear, 1);

    // Tapping the title already shown removes the page and adds it again, so it hears one more
    // disappear and one more appear.
    ASSERT_TRUE(driver().tap(titleButton(0)));
    EXPECT_EQ(pages[0]->willDisappear, 2) << "the shown page is taken off and added again";
    EXPECT_EQ(pages[0]->willAppear, 3);
    EXPECT_EQ(slider->childViewControllers().size(), 1u);

    // The slider covered and shown again (another screen over it, then back): the page it shows
    // goes and comes with it; the page not shown hears nothing.
    slider->beginAppearanceTransition(false, false);
    slider->endAppearanceTransition();
    EXPECT_EQ(pages[0]->willDisappear, 3);
    slider->beginAppearanceTransition(true, false);
    slider->endAppearanceTransition();
    EXPECT_EQ(pages[0]->willAppear, 4);
    EXPECT_EQ(pages[0]->appearance(), platform::UIViewController::Appearance::Appeared);
    EXPECT_EQ(pages[1]->willAppear, 1);
    EXPECT_EQ(pages[1]->willDisappear, 1);
}

TEST_F(SliderTest, ASwipeSelectsThePageItRestsOn)
{
    makeSlider(2);
    ASSERT_TRUE(driver().settle());
    ASSERT_TRUE(driver().swipe(slider->scrollView(), -220, 0)) << driver().lastError();
    ASSERT_TRUE(driver().settle());
    EXPECT_EQ(slider->scrollView()->contentOffset().x, 320);
    EXPECT_TRUE(isSelected(1));
    EXPECT_EQ(slider->childViewControllers().back(), pages[1]);

    // A swipe past the last page rests on it and selects it again; no page beyond is asked for.
    ASSERT_TRUE(driver().swipe(slider->scrollView(), -220, 0));
    ASSERT_TRUE(driver().settle());
    EXPECT_TRUE(isSelected(1));
    // Indexes past either end are ignored, and the shown page stays as it is.
    slider->SelectedItemIndex(2);
    slider->SelectedItemIndex(-1);
    EXPECT_EQ(slider->childViewControllers().back(), pages[1]);
    EXPECT_EQ(pages[1]->willAppear, 2) << "shown by the first swipe and again by the second";
}

TEST_F(SliderTest, NoItemsBuildNothing)
{
    makeSlider(0);
    EXPECT_FALSE(titleButton(0));
    EXPECT_FALSE(slider->redLineView());
    EXPECT_TRUE(slider->childViewControllers().empty());
    EXPECT_EQ(slider->scrollView()->contentSize().width, 0);
    slider->SelectedItemIndex(0);
    EXPECT_TRUE(slider->childViewControllers().empty());
}

TEST_F(SliderTest, TheStripAndThePagesSitWhereTheSystemVersionLeavesRoom)
{
    // On 7.1 the strip starts 64 down and the pages fill to the bottom, 568 - 104 = 464. On 8.1.2
    // the strip starts at 0 and the pages are 462 high.
    const struct {
        const char* version;
        platform::CGRect titleView;
        platform::CGRect scrollView;
    } cases[] = {
        { "7.1", { 0, 64, 320, 40 }, { 0, 104, 320, 464 } },
        { "8.1.2", { 0, 0, 320, 40 }, { 0, 40, 320, 462 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto facts = platform::DeviceFacts::current();
        facts.systemVersion = c.version;
        platform::DeviceFacts::setCurrent(facts);
        // Clears the previous case's pages so that the indexes match the new slider.
        pages.clear();
        makeSlider(2);
        EXPECT_EQ(slider->titleView()->frame(), c.titleView);
        EXPECT_EQ(slider->scrollView()->frame(), c.scrollView);
        EXPECT_EQ(slider->scrollView()->contentSize(), (platform::CGSize { 640, c.scrollView.size.height }));
    }
    // Restores the device facts so later tests see the default version.
    platform::DeviceFacts::resetForTesting();
}
