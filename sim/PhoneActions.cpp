#include "sim/PhoneActions.h"

#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/device/NetworkState.h"

#include "sim/PhoneScreen.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSException.h"
#include "platform/net/NSURL.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>

namespace sim {

using platform::CGPoint;
using platform::UIDriver;
using platform::UIScrollView;
using platform::UIView;
using platform::UIWindow;

namespace {

// How far a finger pulls a list to make it refresh: well past any refresh strip.
constexpr double pullDistance = 200;

std::optional<double> number(const nlohmann::json& request, const char* key)
{
    const auto found = request.find(key);
    if (found == request.end() || !found->is_number())
        return std::nullopt;
    const double value = found->get<double>();
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<std::string> text(const nlohmann::json& request, const char* key)
{
    const auto found = request.find(key);
    if (found == request.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

ActionResult badRequest(std::string error) { return ActionResult::failed(400, std::move(error)); }
ActionResult notFound(std::string error) { return ActionResult::failed(404, std::move(error)); }
ActionResult refused(std::string error) { return ActionResult::failed(409, std::move(error)); }

ActionResult fromDriver(bool acted, const UIDriver& driver)
{
    return acted ? ActionResult::done() : refused(driver.lastError());
}

} // namespace

nlohmann::json ActionResult::toJSON() const
{
    if (ok() && !dropped.empty())
        return { { "ok", true }, { "dropped", dropped } };
    if (ok())
        return { { "ok", true } };
    return { { "ok", false }, { "error", error } };
}

namespace {

struct Target {
    std::shared_ptr<UIView> view;
    ActionResult failure;
};

// The view a request names by "id", when it is in one of the front application's windows.
Target viewById(const PhoneScreen& screen, const nlohmann::json& request)
{
    const auto found = request.find("id");
    if (found == request.end() || !found->is_number_unsigned())
        return { nullptr, badRequest("\"id\" must be a view id from /api/screen") };
    const auto id = found->get<std::uint64_t>();
    auto view = screen.viewWithId(id);
    const auto windows = screen.windows();
    if (!view || std::find(windows.begin(), windows.end(), view->window()) == windows.end())
        return { nullptr, notFound("no view with id " + std::to_string(id) + " is on screen") };
    return { view, ActionResult::done() };
}

std::shared_ptr<UIWindow> frontWindow(const PhoneScreen& screen)
{
    const auto windows = screen.windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
        if ((*it)->isKeyWindow())
            return *it;
    return windows.empty() ? nullptr : windows.back();
}

struct ScrollTarget {
    std::shared_ptr<UIScrollView> view;
    ActionResult failure;
};

// The scroll view a request names by "id"; `refusal` follows the class name of another view.
ScrollTarget scrollViewById(const PhoneScreen& screen, const nlohmann::json& request, const char* refusal)
{
    auto target = viewById(screen, request);
    if (!target.view)
        return { nullptr, target.failure };
    auto scrollView = std::dynamic_pointer_cast<UIScrollView>(target.view);
    if (!scrollView)
        return { nullptr, ActionResult::failed(409, UIDriver::classNameOf(*target.view) + refusal) };
    return { scrollView, ActionResult::done() };
}

// Why the phone drops a touch that begins on `window` now, or nothing when it takes it.
std::optional<std::string> whyTouchesDrop(const PhoneScreen& screen, const std::shared_ptr<UIWindow>& window)
{
    const auto front = screen.phone()->frontApplication();
    if (front && front->isIgnoringInteractionEvents())
        return "the application ignores touches now";
    if (window && !window->takesTouches())
        return "the window takes no touches now (a transition runs, or it is hidden or not interactive)";
    return std::nullopt;
}

// Taps the view unless the phone would drop the touch.
ActionResult tapView(const PhoneScreen& screen, const std::shared_ptr<UIView>& view)
{
    if (auto why = whyTouchesDrop(screen, view->window()))
        return ActionResult::droppedTouch(std::move(*why));
    UIDriver driver(view->window());
    return fromDriver(driver.tap(view), driver);
}

} // namespace

ActionResult PhoneActions::tap(const nlohmann::json& request)
{
    if (!screen_.phone()->frontApplication())
        return refused("the home screen shows; bring the application to the front with /api/app");
    if (request.contains("id")) {
        auto target = viewById(screen_, request);
        if (!target.view)
            return target.failure;
        return tapView(screen_, target.view);
    }
    if (auto wanted = text(request, "text")) {
        const auto windows = screen_.windows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
            UIDriver driver(*it);
            if (auto view = driver.findViewByText(*wanted))
                return tapView(screen_, view);
        }
        return notFound("no visible view shows \"" + *wanted + "\"");
    }
    const auto x = number(request, "x");
    const auto y = number(request, "y");
    if (!x || !y)
        return badRequest("give \"id\", \"text\", or \"x\" and \"y\"");
    const auto window = frontWindow(screen_);
    if (auto why = whyTouchesDrop(screen_, window))
        return ActionResult::droppedTouch(std::move(*why));
    UIDriver driver(window);
    return fromDriver(driver.tapAt(CGPoint { *x, *y }), driver);
}

ActionResult PhoneActions::type(const nlohmann::json& request)
{
    const auto typed = request.contains("text") ? text(request, "text") : std::optional<std::string>("");
    if (!typed)
        return badRequest("\"text\" must be a string");
    long erase = 0;
    if (request.contains("delete")) {
        const auto count = number(request, "delete");
        if (!count || *count < 0 || *count > 10000)
            return badRequest("\"delete\" must be a count of characters");
        erase = static_cast<long>(*count);
    }
    std::shared_ptr<UIWindow> window;
    if (request.contains("id")) {
        auto target = viewById(screen_, request);
        if (!target.view)
            return target.failure;
        if (!target.view->isFirstResponder() && !target.view->becomeFirstResponder())
            return refused(platform::UIDriver::classNameOf(*target.view) + " does not take typed text");
        window = target.view->window();
    } else {
        for (const auto& candidate : screen_.windows())
            if (candidate->firstResponder())
                window = candidate;
    }
    if (!window)
        return refused("nothing takes typed text");
    UIDriver driver(window);
    if (erase > 0 && !driver.deleteBackward(static_cast<int>(erase)))
        return refused(driver.lastError());
    if (typed->empty())
        return ActionResult::done();
    return fromDriver(driver.typeText(*typed), driver);
}

ActionResult PhoneActions::scroll(const nlohmann::json& request)
{
    auto target = scrollViewById(screen_, request, " does not scroll");
    if (!target.view)
        return target.failure;
    const auto& scrollView = target.view;
    UIDriver driver(scrollView->window());
    return fromDriver(driver.swipe(scrollView, number(request, "dx").value_or(0), number(request, "dy").value_or(0)),
        driver);
}

namespace {

// Whether the scroll view has room to move its content the way a finger moving by (dx, dy) pushes
// it, or bounces so that it follows anyway.
bool canFollow(const UIScrollView& scrollView, double dx, double dy)
{
    const auto bounds = scrollView.bounds();
    const auto size = scrollView.contentSize();
    const auto inset = scrollView.contentInset();
    const bool vertical = std::abs(dy) >= std::abs(dx);
    if (vertical)
        return size.height + inset.top + inset.bottom > bounds.size.height || scrollView.alwaysBounceVertical();
    return size.width + inset.left + inset.right > bounds.size.width || scrollView.alwaysBounceHorizontal();
}

} // namespace

ActionResult PhoneActions::drag(const nlohmann::json& request)
{
    const auto x = number(request, "x");
    const auto y = number(request, "y");
    const auto dx = number(request, "dx").value_or(0);
    const auto dy = number(request, "dy").value_or(0);
    if (!x || !y)
        return badRequest("give the finger's start \"x\", \"y\" and its move \"dx\", \"dy\"");
    auto window = frontWindow(screen_);
    if (!window)
        return refused("the home screen shows; bring the application to the front with /api/app");
    if (auto why = whyTouchesDrop(screen_, window))
        return ActionResult::droppedTouch(std::move(*why));
    UIDriver driver(window);
    for (auto view = window->hitTest(CGPoint { *x, *y }, nullptr); view; view = view->superview()) {
        auto scrollView = std::dynamic_pointer_cast<UIScrollView>(view);
        if (scrollView && scrollView->isScrollEnabled() && canFollow(*scrollView, dx, dy))
            return fromDriver(driver.swipe(scrollView, dx, dy), driver);
    }
    return fromDriver(driver.drag(CGPoint { *x, *y }, CGPoint { *x + dx, *y + dy }), driver);
}

ActionResult PhoneActions::pinch(const nlohmann::json& request)
{
    const auto scale = number(request, "scale");
    if (!scale || *scale <= 0)
        return badRequest("\"scale\" must be a positive number");
    std::shared_ptr<UIScrollView> scrollView;
    if (request.contains("id")) {
        auto target = scrollViewById(screen_, request, " does not zoom");
        if (!target.view)
            return target.failure;
        scrollView = target.view;
    } else {
        const auto x = number(request, "x");
        const auto y = number(request, "y");
        if (!x || !y)
            return badRequest("name the scroll view by \"id\", or give the fingers' middle \"x\", \"y\"");
        auto window = frontWindow(screen_);
        if (!window)
            return refused("the home screen shows; bring the application to the front with /api/app");
        for (auto view = window->hitTest(CGPoint { *x, *y }, nullptr); view && !scrollView; view = view->superview()) {
            auto candidate = std::dynamic_pointer_cast<UIScrollView>(view);
            if (candidate && candidate->canZoom())
                scrollView = candidate;
        }
        if (!scrollView)
            return refused("nothing under the fingers zooms");
    }
    if (auto why = whyTouchesDrop(screen_, scrollView->window()))
        return ActionResult::droppedTouch(std::move(*why));
    UIDriver driver(scrollView->window());
    return fromDriver(driver.pinch(scrollView, *scale), driver);
}

ActionResult PhoneActions::pull(const nlohmann::json& request)
{
    const auto direction = text(request, "direction").value_or("down");
    if (direction != "down" && direction != "up")
        return badRequest("\"direction\" is \"down\" or \"up\"");
    std::shared_ptr<UIScrollView> scrollView;
    if (request.contains("id")) {
        auto target = scrollViewById(screen_, request, " does not scroll");
        if (!target.view)
            return target.failure;
        scrollView = target.view;
    } else {
        // The list a person would pull: the largest scroll view on screen.
        double largest = 0;
        for (const auto& window : screen_.windows()) {
            UIDriver driver(window);
            for (const auto& view : driver.findViewsByClass("UITableView")) {
                const auto shown = driver.visibleRect(*view);
                if (shown.size.width * shown.size.height > largest) {
                    largest = shown.size.width * shown.size.height;
                    scrollView = std::dynamic_pointer_cast<UIScrollView>(view);
                }
            }
        }
        if (!scrollView)
            return notFound("no list is on screen to pull");
    }
    UIDriver driver(scrollView->window());
    if (direction == "up") {
        // A pull up starts from the end of the content, as a person reaches the bottom first.
        const auto inset = scrollView->contentInset();
        const double bottom
            = std::max(-inset.top, scrollView->contentSize().height + inset.bottom - scrollView->bounds().size.height);
        scrollView->setContentOffset(CGPoint { scrollView->contentOffset().x, bottom });
    }
    return fromDriver(driver.swipe(scrollView, 0, direction == "down" ? pullDistance : -pullDistance), driver);
}

ActionResult PhoneActions::alert(const nlohmann::json& request)
{
    UIDriver driver(frontWindow(screen_));
    if (request.contains("button")) {
        const auto index = number(request, "button");
        if (!index || *index < 0 || std::floor(*index) != *index)
            return badRequest("\"button\" must be a button index");
        if (platform::UIAlertView::visibleAlert())
            return fromDriver(driver.chooseAlertButtonAtIndex(static_cast<long>(*index)), driver);
        const auto sheets = platform::UIActionSheet::visibleSheets();
        if (sheets.empty())
            return refused("no alert or action sheet on screen");
        const auto title = sheets.back()->buttonTitleAtIndex(static_cast<long>(*index));
        if (!title)
            return refused("the action sheet has no button " + std::to_string(static_cast<long>(*index)));
        return fromDriver(driver.chooseActionSheetButton(*title), driver);
    }
    const auto title = text(request, "title");
    if (!title)
        return badRequest("give \"button\" (an index) or \"title\"");
    return fromDriver(driver.chooseAlertButton(*title), driver);
}

ActionResult PhoneActions::network(const nlohmann::json& request)
{
    const auto type = text(request, "type");
    std::optional<platform::NetworkState> state;
    if (type == "wifi")
        state = platform::NetworkState::wifi();
    else if (type == "4G")
        state = platform::NetworkState::cellular(platform::CTRadioAccessTechnologyLTE);
    else if (type == "3G")
        state = platform::NetworkState::cellular(platform::CTRadioAccessTechnologyWCDMA);
    else if (type == "2G")
        state = platform::NetworkState::cellular(platform::CTRadioAccessTechnologyEdge);
    else if (type == "offline")
        state = platform::NetworkState::offline();
    if (!state)
        return badRequest("\"type\" must be \"wifi\", \"4G\", \"3G\", \"2G\" or \"offline\"");
    screen_.phone()->device()->network().setState(std::move(*state));
    return ActionResult::done();
}

ActionResult PhoneActions::app(const nlohmann::json& request)
{
    const auto action = text(request, "action");
    const auto identifier = text(request, "bundleIdentifier").value_or(screen_.mainApplication());
    auto& phone = *screen_.phone();
    if (!phone.isApplicationInstalled(identifier))
        return notFound(identifier + " is not installed");
    if (action == "background") {
        if (phone.frontApplicationIdentifier())
            phone.pressHomeButton();
        return ActionResult::done();
    }
    if (action == "foreground" || action == "launch") {
        if (phone.frontApplicationIdentifier() != identifier && !phone.launchApplication(identifier))
            return refused(identifier + " could not be launched");
        return ActionResult::done();
    }
    if (action == "terminate") {
        if (phone.application(identifier))
            phone.terminateApplication(identifier);
        return ActionResult::done();
    }
    if (action == "crash") {
        if (request.contains("reason") && !request["reason"].is_string())
            return badRequest("\"reason\" must be a text");
        const auto context = phone.applicationContext(identifier);
        if (!context || context->hasEnded())
            return refused(identifier + " is not running");
        // Queued from inside the application's process, so the exception escapes the
        // application's own main-loop work, as a fault in its code would.
        platform::ApplicationContext::Scope scope(context);
        platform::dispatch_async(platform::dispatch_get_main_queue(), [reason = text(request, "reason").value_or("")] {
            platform::NSException::exceptionWithName(platform::NSGenericException, reason).raise();
        });
        return ActionResult::done();
    }
    return badRequest("\"action\" is \"background\", \"foreground\", \"terminate\", \"launch\" or \"crash\"");
}

ActionResult PhoneActions::openURL(const nlohmann::json& request)
{
    const auto address = text(request, "url");
    if (!address || address->empty())
        return badRequest("\"url\" must be a URL");
    const auto url = platform::NSURL::URLWithString(*address);
    if (!url)
        return badRequest("\"" + *address + "\" is not a URL");
    if (!screen_.phone()->openURL(url, std::nullopt))
        return refused("no application opens \"" + *address + "\"");
    return ActionResult::done();
}

} // namespace sim
