#include "platform/uikit/UIViewComposition.h"

#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

using namespace platform;

namespace {

// A list's row under a bar laid over the bottom of the screen: dark text on white, and the bar's
// own white total on its fill. What the eye sees of the row's text through the bar must not stand
// out from what it sees of the row's white; the bar's own text must.
TEST(UIViewComposition, ATranslucentBarOverARowHidesTheRowsTextAndKeepsItsOwn)
{
    const UIColor rowBackground = UIColor::whiteColor();
    const UIColor rowText = UIColor::rgb255(51, 51, 51);
    const UIColor barText = UIColor::whiteColor();
    // The most the row's text may differ from the row's white, seen through the bar.
    constexpr double illegible = 0.05;
    const struct {
        const char* name;
        std::function<std::shared_ptr<UIView>()> makeBar;
        bool isBar;
    } cases[] = {
        { "an action bar of black at 0.8 over a list",
            [] {
                auto bar = UIView::create(CGRectMake(0, 519, 320, 49));
                bar->setBackgroundColor(UIColor::blackColor().colorWithAlphaComponent(0.8));
                return bar;
            },
            true },
        { "a banner of black at 0.6",
            [] {
                auto bar = UIView::create(CGRectMake(0, 519, 320, 49));
                bar->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
                return bar;
            },
            true },
        { "a translucent navigation bar with a half-clear tint",
            [] {
                auto bar = UINavigationBar::create(CGRectMake(0, 20, 320, 44));
                bar->setTranslucent(true);
                bar->setBarTintColor(UIColor::rgb255(232, 76, 61, 0.3));
                return std::static_pointer_cast<UIView>(bar);
            },
            true },
        { "a dimming view over a sheet's screen lets it show",
            [] {
                auto dimming = UIView::create(CGRectMake(0, 0, 320, 568));
                dimming->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
                return dimming;
            },
            false },
        { "an opaque bar draws as it is",
            [] {
                auto bar = UIView::create(CGRectMake(0, 519, 320, 49));
                bar->setBackgroundColor(UIColor::blackColor());
                return bar;
            },
            false },
        { "a clear view draws nothing", [] { return UIView::create(CGRectMake(0, 519, 320, 49)); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bar = c.makeBar();
        const auto backdrop = backdropOf(*bar);
        ASSERT_EQ(backdrop.has_value(), c.isBar);
        if (!backdrop)
            continue;
        EXPECT_GT(backdrop->blurRadius, 0);
        EXPECT_GE(backdrop->fill.alpha(), 0.9) << "nearly opaque";
        const UIColor overRow = composedColor(backdrop->fill, rowBackground);
        const UIColor overText = composedColor(backdrop->fill, rowText);
        EXPECT_LT(std::abs(perceivedBrightness(overRow) - perceivedBrightness(overText)), illegible);
        // The bar keeps its own colour: a dark or red bar stays so, and its white text reads at
        // least as well as the white titles on the application's red bars.
        if (perceivedBrightness(bar->backgroundColor()->colorWithAlphaComponent(1)) < 0.5) {
            EXPECT_GT(perceivedBrightness(barText) - perceivedBrightness(overRow), 0.45);
        }
    }
}

TEST(UIViewComposition, ComposingFollowsStraightAlpha)
{
    const struct {
        const char* name;
        UIColor over, under, expected;
    } cases[] = {
        { "opaque over anything", UIColor::redColor(), UIColor::blueColor(), UIColor::redColor() },
        { "clear over white", UIColor::clearColor(), UIColor::whiteColor(), UIColor::whiteColor() },
        { "half black over white", UIColor::colorWithWhite(0, 0.5), UIColor::whiteColor(),
            UIColor::colorWithWhite(0.5, 1) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UIColor seen = composedColor(c.over, c.under);
        EXPECT_NEAR(seen.red(), c.expected.red(), 1e-9);
        EXPECT_NEAR(seen.green(), c.expected.green(), 1e-9);
        EXPECT_NEAR(seen.blue(), c.expected.blue(), 1e-9);
        EXPECT_NEAR(seen.alpha(), c.expected.alpha(), 1e-9);
    }
}

// What a window shows under the status bar's middle: backgrounds composed back to front, a
// navigation bar right under the status bar reaching up behind it, a picture unknown.
TEST(UIViewComposition, TheColourUnderAPointComesFromTheFrontmostBackgrounds)
{
    const CGPoint statusBarMiddle = CGPointMake(160, 10);
    const struct {
        const char* name;
        std::function<void(const std::shared_ptr<UIWindow>&)> build;
        std::optional<UIColor> expected;
    } cases[] = {
        { "a white screen", [](const auto&) {}, UIColor::whiteColor() },
        { "a red navigation bar under the status bar",
            [](const auto& window) {
                auto bar = UINavigationBar::create(CGRectMake(0, 20, 320, 44));
                bar->setTranslucent(false);
                bar->setBarTintColor(UIColor::rgb255(232, 76, 61));
                window->addSubview(bar);
            },
            UIColor::rgb255(232, 76, 61) },
        { "a hidden red view shows nothing",
            [](const auto& window) {
                auto view = UIView::create(CGRectMake(0, 0, 320, 64));
                view->setBackgroundColor(UIColor::redColor());
                view->setHidden(true);
                window->addSubview(view);
            },
            UIColor::whiteColor() },
        { "a half-black shade over white",
            [](const auto& window) {
                auto view = UIView::create(CGRectMake(0, 0, 320, 64));
                view->setBackgroundColor(UIColor::colorWithWhite(0, 0.5));
                window->addSubview(view);
            },
            UIColor::colorWithWhite(0.5, 1) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto window = UIWindow::create(CGRectMake(0, 0, 320, 568));
        window->setBackgroundColor(UIColor::whiteColor());
        c.build(window);
        const auto shown = shownColorAt(window, statusBarMiddle);
        ASSERT_EQ(shown.has_value(), c.expected.has_value());
        if (shown) {
            EXPECT_NEAR(shown->red(), c.expected->red(), 1e-6);
            EXPECT_NEAR(shown->green(), c.expected->green(), 1e-6);
            EXPECT_NEAR(shown->blue(), c.expected->blue(), 1e-6);
        }
    }
}

} // namespace
