#include "platform/uikit/UIDriver.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIAnimationRegistry.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDriverWalk.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIKeyInput.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITableViewCell.h"
#include "platform/uikit/UITouch.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The UTF-8 characters of a text, one string each (a broken sequence is taken byte by byte).
std::vector<std::string> characters(const std::string& text)
{
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if ((lead >> 5) == 0x6)
            length = 2;
        else if ((lead >> 4) == 0xE)
            length = 3;
        else if ((lead >> 3) == 0x1E)
            length = 4;
        if (i + length > text.size())
            length = 1;
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

CGPoint middleOf(const CGRect& rect) { return { CGRectGetMidX(rect), CGRectGetMidY(rect) }; }

} // namespace

UIDriver::UIDriver(std::shared_ptr<UIWindow> window)
    : window_(std::move(window))
{
}

std::shared_ptr<UIWindow> UIDriver::window() const { return window_ ? window_ : UIWindow::keyWindow(); }

void UIDriver::refresh() const
{
    if (auto window = this->window())
        window->updateIfNeeded();
}

bool UIDriver::fail(std::string error) const
{
    lastError_ = std::move(error);
    return false;
}

std::vector<std::shared_ptr<UIView>> UIDriver::findViewsByText(const std::string& text) const
{
    refresh();
    std::vector<std::shared_ptr<UIView>> found;
    if (auto window = this->window())
        detail::walkVisible(window, [&](const std::shared_ptr<UIView>& view, const CGRect&) {
            if (auto shown = shownText(*view); shown && *shown == text)
                found.push_back(view);
        });
    // The innermost: a view whose own subview shows the same text gives way to it.
    std::vector<std::shared_ptr<UIView>> innermost;
    for (const auto& view : found) {
        const bool hasInner = std::any_of(found.begin(), found.end(),
            [&](const auto& other) { return other != view && other->isDescendantOfView(view); });
        if (!hasInner)
            innermost.push_back(view);
    }
    std::reverse(innermost.begin(), innermost.end());
    return innermost;
}

std::shared_ptr<UIView> UIDriver::findViewByText(const std::string& text) const
{
    auto views = findViewsByText(text);
    return views.empty() ? nullptr : views.front();
}

std::vector<std::shared_ptr<UIView>> UIDriver::findViewsByClass(const std::string& className) const
{
    refresh();
    std::vector<std::shared_ptr<UIView>> found;
    if (auto window = this->window())
        detail::walkVisible(window, [&](const std::shared_ptr<UIView>& view, const CGRect&) {
            if (classNameOf(*view) == className)
                found.push_back(view);
        });
    std::reverse(found.begin(), found.end());
    return found;
}

std::shared_ptr<UIView> UIDriver::findViewByClass(const std::string& className) const
{
    auto views = findViewsByClass(className);
    return views.empty() ? nullptr : views.front();
}

std::shared_ptr<UIView> UIDriver::findViewByTag(long tag) const
{
    refresh();
    std::shared_ptr<UIView> found;
    if (auto window = this->window())
        detail::walkVisible(window, [&](const std::shared_ptr<UIView>& view, const CGRect&) {
            if (view->tag() == tag)
                found = view;
        });
    return found;
}

CGRect UIDriver::visibleRect(const UIView& view) const
{
    refresh();
    return visibleRectNow(view);
}

CGRect UIDriver::visibleRectNow(const UIView& view) const
{
    const auto window = this->window();
    if (!window || view.window() != window)
        return CGRectNull;
    CGRect rect = view.convertRectToView(view.bounds(), nullptr);
    for (auto current = std::const_pointer_cast<UIView>(view.sharedAs<const UIView>()); current;
         current = current->superview()) {
        if (current->isHidden() || current->alpha() < detail::minimumVisibleAlpha)
            return CGRectNull;
        if (current.get() != &view && (current->clipsToBounds() || current->isWindow()))
            rect = CGRectIntersection(rect, current->convertRectToView(current->bounds(), nullptr));
        if (CGRectIsNull(rect) || CGRectIsEmpty(rect))
            return CGRectNull;
    }
    return CGRectIntersection(rect, window->bounds());
}

bool UIDriver::isVisible(const UIView& view) const
{
    refresh();
    return isVisibleNow(view);
}

bool UIDriver::isVisibleNow(const UIView& view) const
{
    const CGRect rect = visibleRectNow(view);
    return !CGRectIsNull(rect) && !CGRectIsEmpty(rect);
}

void UIDriver::sendTouch(const std::shared_ptr<UITouch>& touch) const
{
    touch->setTimestamp(RunLoop::main().monotonicNow());
    if (auto window = touch->window())
        window->sendEvent(UIEvent::create({ touch }, touch->timestamp()));
}

bool UIDriver::tapAt(CGPoint pointInWindow)
{
    const auto window = this->window();
    if (!window)
        return fail("no window");
    refresh();
    if (!window->takesTouches())
        return fail("the window takes no touches now (hidden, not interactive, or a transition runs)");
    auto touch = UITouch::create(window, pointInWindow, RunLoop::main().monotonicNow());
    sendTouch(touch);
    const bool hit = touch->view() != nullptr;
    touch->setPhase(UITouchPhaseEnded);
    sendTouch(touch);
    return hit ? true : fail("nothing to touch at " + NSStringFromCGPoint(pointInWindow));
}

bool UIDriver::tap(const std::shared_ptr<UIView>& view)
{
    if (!view)
        return fail("no view to tap");
    const CGRect rect = visibleRect(*view);
    if (CGRectIsNull(rect) || CGRectIsEmpty(rect))
        return fail(classNameOf(*view) + " is not visible");
    return tapAt(middleOf(rect));
}

bool UIDriver::tapText(const std::string& text)
{
    auto view = findViewByText(text);
    if (!view)
        return fail("no visible view shows \"" + text + "\"");
    return tap(view);
}

bool UIDriver::pressAndDragOut(const std::shared_ptr<UIView>& view)
{
    if (!view)
        return fail("no view to press");
    const CGRect rect = visibleRect(*view);
    if (CGRectIsNull(rect) || CGRectIsEmpty(rect))
        return fail(classNameOf(*view) + " is not visible");
    const auto window = this->window();
    const CGPoint start = middleOf(rect);
    auto touch = UITouch::create(window, start, RunLoop::main().monotonicNow());
    sendTouch(touch);
    // Beyond the margin within which a control still counts the finger as inside.
    const CGFloat below = CGRectGetMaxY(view->convertRectToView(view->bounds(), nullptr)) + 150;
    for (int step = 1; step <= 5; ++step) {
        touch->moveTo({ start.x, start.y + (below - start.y) * step / 5 }, RunLoop::main().monotonicNow());
        sendTouch(touch);
    }
    touch->setPhase(UITouchPhaseEnded);
    sendTouch(touch);
    return true;
}

bool UIDriver::drag(CGPoint from, CGPoint to, int steps)
{
    const auto window = this->window();
    if (!window)
        return fail("no window");
    steps = std::max(1, steps);
    auto touch = UITouch::create(window, from, RunLoop::main().monotonicNow());
    sendTouch(touch);
    for (int step = 1; step <= steps; ++step) {
        const CGFloat t = static_cast<CGFloat>(step) / steps;
        touch->moveTo({ from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t }, RunLoop::main().monotonicNow());
        sendTouch(touch);
    }
    touch->setPhase(UITouchPhaseEnded);
    sendTouch(touch);
    return true;
}

std::shared_ptr<UIView> UIDriver::findViewByTextSwiping(const std::string& text,
    const std::shared_ptr<UIScrollView>& scrollView, CGFloat dy, int swipes)
{
    auto view = findViewByText(text);
    for (int swiped = 0; !view && scrollView && swiped < swipes; ++swiped) {
        if (!swipe(scrollView, 0, dy))
            break;
        settle();
        view = findViewByText(text);
    }
    return view;
}

bool UIDriver::swipe(const std::shared_ptr<UIScrollView>& scrollView, CGFloat dx, CGFloat dy)
{
    if (!scrollView)
        return fail("no scroll view");
    if (!isVisible(*scrollView))
        return fail(classNameOf(*scrollView) + " is not visible");
    scrollView->dragBy(dx, dy);
    return true;
}

bool UIDriver::pinch(const std::shared_ptr<UIScrollView>& scrollView, CGFloat scale)
{
    if (!scrollView)
        return fail("no scroll view");
    if (!isVisible(*scrollView))
        return fail(classNameOf(*scrollView) + " is not visible");
    if (!(scale > 0) || !std::isfinite(scale))
        return fail("a pinch scales by a positive number");
    if (!scrollView->canZoom())
        return fail(classNameOf(*scrollView) + " does not zoom");
    scrollView->pinchBy(scale);
    return true;
}

bool UIDriver::typeText(const std::string& text)
{
    const auto window = this->window();
    const auto responder = window ? window->firstResponder() : nullptr;
    auto* input = dynamic_cast<UIKeyInput*>(responder.get());
    if (!input)
        return fail("nothing takes typed text");
    for (const auto& character : characters(text))
        input->insertText(character);
    return true;
}

bool UIDriver::deleteBackward(int count)
{
    const auto window = this->window();
    const auto responder = window ? window->firstResponder() : nullptr;
    auto* input = dynamic_cast<UIKeyInput*>(responder.get());
    if (!input)
        return fail("nothing takes typed text");
    for (int i = 0; i < count; ++i)
        input->deleteBackward();
    return true;
}

bool UIDriver::chooseAlertButtonAtIndex(long buttonIndex)
{
    const auto alert = UIAlertView::visibleAlert();
    if (!alert)
        return fail("no alert on screen");
    if (buttonIndex < 0 || buttonIndex >= alert->numberOfButtons())
        return fail("the alert has no button " + std::to_string(buttonIndex));
    const auto& buttons = alert->buttons();
    const auto index = static_cast<std::size_t>(buttonIndex);
    const auto button = index < buttons.size() ? buttons[index] : nullptr;
    // Through the window when the alert is in one, as a finger would; else straight to the alert.
    if (button && button->window()) {
        UIDriver inAlertWindow(button->window());
        if (!inAlertWindow.tap(button))
            return fail(inAlertWindow.lastError());
        return true;
    }
    alert->clickButtonAtIndex(buttonIndex);
    return true;
}

bool UIDriver::chooseAlertButton(const std::string& title)
{
    if (const auto alert = UIAlertView::visibleAlert()) {
        for (long i = 0; i < alert->numberOfButtons(); ++i)
            if (alert->buttonTitleAtIndex(i) == title)
                return chooseAlertButtonAtIndex(i);
        return fail("the alert has no button \"" + title + "\"");
    }
    return chooseActionSheetButton(title);
}

bool UIDriver::chooseActionSheetButton(const std::string& title)
{
    const auto sheets = UIActionSheet::visibleSheets();
    if (sheets.empty())
        return fail("no alert or action sheet on screen");
    const auto& sheet = sheets.back();
    for (long i = 0; i < sheet->numberOfButtons(); ++i) {
        if (sheet->buttonTitleAtIndex(i) != title)
            continue;
        const auto& buttons = sheet->buttons();
        if (static_cast<std::size_t>(i) < buttons.size() && buttons[static_cast<std::size_t>(i)]->window()) {
            UIDriver inSheetWindow(buttons[static_cast<std::size_t>(i)]->window());
            if (!inSheetWindow.tap(buttons[static_cast<std::size_t>(i)]))
                return fail(inSheetWindow.lastError());
            return true;
        }
        sheet->clickButtonAtIndex(i);
        return true;
    }
    return fail("the action sheet has no button \"" + title + "\"");
}

bool UIDriver::selectTableRow(const std::shared_ptr<UITableView>& tableView, const NSIndexPath& indexPath)
{
    if (!tableView)
        return fail("no table");
    tableView->scrollToRowAtIndexPath(indexPath, UITableViewScrollPositionNone, false);
    tableView->layoutIfNeeded();
    const auto cell = tableView->cellForRowAtIndexPath(indexPath);
    if (!cell)
        return fail("the table shows no cell for that row");
    return tap(cell);
}

void UIDriver::advance(double seconds)
{
    auto& loop = RunLoop::main();
    if (loop.isVirtualClock()) {
        loop.advance(seconds);
        return;
    }
    // A real clock moves by itself: wait it out while the loop runs.
    loop.runUntil([] { return false; }, seconds);
}

bool UIDriver::isBusy() const
{
    if (UIAnimationRegistry::shared().hasRunningAnimations())
        return true;
    auto windows = UIWindow::visibleWindows();
    if (auto window = this->window(); window && std::find(windows.begin(), windows.end(), window) == windows.end())
        windows.push_back(window);
    bool moving = false;
    for (const auto& window : windows)
        detail::walkVisible(window, [&](const std::shared_ptr<UIView>& view, const CGRect&) {
            if (auto* scrollView = dynamic_cast<UIScrollView*>(view.get()))
                if (scrollView->isScrollAnimating() || scrollView->isDecelerating() || scrollView->isDragging())
                    moving = true;
        });
    return moving;
}

bool UIDriver::settle(double maxSeconds)
{
    auto& loop = RunLoop::main();
    if (!loop.isVirtualClock()) {
        loop.runPending();
        return loop.runUntil([this] { return !isBusy(); }, maxSeconds) || fail("still busy after the time allowed");
    }
    const double start = loop.monotonicNow();
    // Work that keeps posting work without time passing would never settle.
    for (int round = 0; round < 100000; ++round) {
        loop.runPending();
        if (!isBusy())
            return true;
        const double next = loop.nextDueTime();
        if (next < 0)
            return fail("busy, and nothing on the run loop will end it");
        if (next - start > maxSeconds)
            return fail("still busy after the time allowed");
        loop.advance(std::max(0.0, next - loop.monotonicNow()));
    }
    return fail("the run loop never came to rest");
}

void UIDriver::resetPlatformForTesting()
{
    UIAlertView::resetForTesting();
    UIActionSheet::resetForTesting();
    UINavigationBar::resetAppearanceForTesting();
    UIBarButtonItem::resetAppearanceForTesting();
    UIView::setAnimationsEnabled(true);
}

} // namespace platform
