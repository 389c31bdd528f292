#include "platform/uikit/UIDriver.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITextField.h"

#include "ControllerLog.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// An application's own label class: the screen description names it.
class GreetingLabel : public UILabel {
public:
    static std::shared_ptr<GreetingLabel> create(const CGRect& frame)
    {
        std::shared_ptr<GreetingLabel> label(new GreetingLabel());
        label->initWithFrame(frame);
        return label;
    }

private:
    GreetingLabel() = default;
};

// Refuses digits, as a name field's delegate would.
class NoDigits : public UITextFieldDelegate {
public:
    bool textField(const std::shared_ptr<UITextField>&, NSRange, const std::string& replacement) override
    {
        return replacement.find_first_of("0123456789") == std::string::npos;
    }
};

class DriverTest : public platform::testing::WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        root = UIView::create(window->bounds());
        window->addSubview(root);
        driver = std::make_unique<UIDriver>(window);
    }

    std::shared_ptr<UILabel> label(const std::string& text, const CGRect& frame)
    {
        auto made = UILabel::create(frame);
        made->setText(text);
        root->addSubview(made);
        return made;
    }

    std::shared_ptr<UIView> root;
    std::unique_ptr<UIDriver> driver;
};

TEST_F(DriverTest, FindsTheInnermostVisibleViewShowingAText)
{
    auto shown = label("你好！", CGRectMake(10, 10, 80, 20));
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(10, 100, 200, 40));
    button->setTitle(std::string("登录"), UIControlStateNormal);
    root->addSubview(button);
    window->updateIfNeeded();

    EXPECT_EQ(driver->findViewByText("你好！"), shown);
    EXPECT_EQ(driver->findViewByText("登录"), button->titleLabel()) << "the button's own label, not the button";

    const struct {
        const char* name;
        std::function<void(UILabel&)> hide;
    } hidden[] = {
        { "hidden", [](UILabel& l) { l.setHidden(true); } },
        { "transparent", [](UILabel& l) { l.setAlpha(0); } },
        { "off the screen", [](UILabel& l) { l.setFrame(CGRectMake(-500, 10, 80, 20)); } },
        { "outside a clipping superview",
            [this](UILabel& l) {
                auto clip = UIView::create(CGRectMake(0, 300, 50, 50));
                clip->setClipsToBounds(true);
                root->addSubview(clip);
                l.setFrame(CGRectMake(60, 0, 80, 20));
                clip->addSubview(l.sharedAs<UILabel>());
            } },
        { "inside a hidden superview",
            [this](UILabel& l) {
                auto box = UIView::create(CGRectMake(0, 300, 200, 50));
                box->setHidden(true);
                root->addSubview(box);
                box->addSubview(l.sharedAs<UILabel>());
            } },
    };
    for (const auto& c : hidden) {
        SCOPED_TRACE(c.name);
        auto target = label("看不见", CGRectMake(10, 200, 80, 20));
        ASSERT_EQ(driver->findViewByText("看不见"), target);
        c.hide(*target);
        EXPECT_EQ(driver->findViewByText("看不见"), nullptr);
        EXPECT_FALSE(driver->tap(target));
        target->removeFromSuperview();
    }
}

TEST_F(DriverTest, TapRunsTheButtonsActionAndADragOutDoesNot)
{
    auto button = UIButton::buttonWithType(UIButtonTypeCustom);
    button->setFrame(CGRectMake(20, 200, 280, 44));
    button->setTitle(std::string("退出登录"), UIControlStateNormal);
    root->addSubview(button);
    int inside = 0;
    int outside = 0;
    button->addTarget([&](const auto&) { ++inside; }, UIControlEventTouchUpInside);
    button->addTarget([&](const auto&) { ++outside; }, UIControlEventTouchUpOutside);
    window->updateIfNeeded();

    ASSERT_TRUE(driver->tapText("退出登录")) << driver->lastError();
    EXPECT_EQ(inside, 1);
    ASSERT_TRUE(driver->pressAndDragOut(button)) << driver->lastError();
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(outside, 1);

    button->setEnabled(false);
    driver->tap(button);
    EXPECT_EQ(inside, 1) << "a disabled button does nothing";

    // A view lying over the button takes the touch, as it would from a finger.
    button->setEnabled(true);
    auto cover = UIView::create(CGRectMake(0, 180, 320, 100));
    root->addSubview(cover);
    driver->tap(button);
    EXPECT_EQ(inside, 1);
}

TEST_F(DriverTest, TypesIntoTheFieldThatATapFocused)
{
    auto field = UITextField::create(CGRectMake(20, 100, 280, 40));
    field->setPlaceholder(std::string("用户名"));
    auto rules = std::make_shared<NoDigits>();
    field->setDelegate(rules);
    root->addSubview(field);

    EXPECT_FALSE(driver->typeText("abc")) << "nothing is focused yet";
    ASSERT_TRUE(driver->tapText("用户名")) << driver->lastError();
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(window->isKeyboardShown());
    ASSERT_TRUE(driver->typeText("张a1b2")) << driver->lastError();
    EXPECT_EQ(field->text(), "张ab") << "each character goes through the delegate's check";
    ASSERT_TRUE(driver->deleteBackward());
    EXPECT_EQ(field->text(), "张a");
    auto shown = driver->findViewByText("张a");
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isDescendantOfView(field));
}

TEST_F(DriverTest, DescribesTheVisibleTreeWithTheApplicationsClassNames)
{
    auto greeting = GreetingLabel::create(CGRectMake(150, 50, 50, 20));
    greeting->setText("王五");
    greeting->setTextColor(UIColor::whiteColor());
    greeting->setFont(UIFont::boldSystemFontOfSize(20));
    root->addSubview(greeting);
    auto gone = label("隐藏", CGRectMake(0, 0, 10, 10));
    gone->setHidden(true);
    root->setTag(42);

    const auto screen = driver->describeScreen();
    const auto& windowNode = screen["window"];
    EXPECT_EQ(windowNode["class"], "UIWindow");
    ASSERT_EQ(windowNode["subviews"].size(), 1u);
    const auto& rootNode = windowNode["subviews"][0];
    EXPECT_EQ(rootNode["tag"], 42);
    ASSERT_EQ(rootNode["subviews"].size(), 1u) << "the hidden label is left out";
    const auto& node = rootNode["subviews"][0];
    EXPECT_EQ(node["class"], "GreetingLabel");
    EXPECT_EQ(node["text"], "王五");
    EXPECT_EQ(node["frame"], nlohmann::json({ { "x", 150 }, { "y", 50 }, { "width", 50 }, { "height", 20 } }));
    EXPECT_EQ(node["font"]["size"], 20);
    EXPECT_EQ(node["font"]["bold"], true);
    EXPECT_EQ(node["textColor"], UIColor::whiteColor().cssString());
    EXPECT_EQ(screen["alert"], nullptr);

    const auto everything = driver->describeScreen(UIDriver::Hidden::Include);
    EXPECT_EQ(everything["window"]["subviews"][0]["subviews"].size(), 2u);
}

TEST_F(DriverTest, SettleWaitsForTransitionsAndAnimations)
{
    auto log = std::make_shared<platform::testing::Log>();
    auto home = platform::testing::LoggingController::create("home", log);
    auto navigation = UINavigationController::create(home);
    window->setRootViewController(navigation);
    navigation->pushViewController(platform::testing::LoggingController::create("detail", log), true);
    UIView::animateWithDuration(2.0, [&] { root->setAlpha(0.5); });
    EXPECT_TRUE(driver->isBusy());
    const double start = RunLoop::main().monotonicNow();
    ASSERT_TRUE(driver->settle()) << driver->lastError();
    EXPECT_FALSE(driver->isBusy());
    EXPECT_NEAR(RunLoop::main().monotonicNow() - start, 2.0, 1e-9) << "no further than the last animation";
    EXPECT_EQ(log->back(), "detail.didAppear");

    // Time that passes without end is not waited out.
    RunLoop::main().postAfter(1000, [] {});
    EXPECT_TRUE(driver->settle());
    EXPECT_NEAR(RunLoop::main().monotonicNow() - start, 2.0, 1e-9);
}

// Rows "行 0" ... that record selections.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    long tableViewNumberOfRowsInSection(const std::shared_ptr<UITableView>&, long) override { return 40; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(const std::shared_ptr<UITableView>& tableView,
        const NSIndexPath& indexPath) override
    {
        auto cell = tableView->dequeueReusableCellWithIdentifier("Cell");
        if (!cell)
            cell = UITableViewCell::create(UITableViewCellStyleDefault, std::string("Cell"));
        cell->textLabel()->setText("行 " + std::to_string(indexPath.row()));
        return cell;
    }
    void tableViewDidSelectRowAtIndexPath(const std::shared_ptr<UITableView>&, const NSIndexPath& indexPath) override
    {
        selected.push_back(indexPath.row());
    }
    std::vector<long> selected;
};

TEST_F(DriverTest, SelectsATableRowByTappingItsCell)
{
    auto table = UITableView::create(window->bounds());
    auto rows = std::make_shared<Rows>();
    table->setDataSource(rows);
    table->setDelegate(rows);
    root->addSubview(table);
    window->updateIfNeeded();

    ASSERT_TRUE(driver->selectTableRow(table, NSIndexPath::indexPathForRow(30, 0))) << driver->lastError();
    EXPECT_EQ(rows->selected, std::vector<long> { 30 });
    EXPECT_TRUE(driver->findViewByText("行 30"));
}

} // namespace
