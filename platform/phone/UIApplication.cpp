#include "platform/phone/UIApplication.h"

#include <mutex>

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSBundle.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/uikit/UIViewComposition.h"
#include "platform/uikit/UIWindow.h"

namespace platform {

namespace {

// Which application object answers for which context. Stand-alone applications are owned here
// (nothing else would keep them); the phone's are owned by the phone and listed weakly.
struct ApplicationEntry {
    std::weak_ptr<ApplicationContext> context;
    std::weak_ptr<UIApplication> application;
    std::shared_ptr<UIApplication> owned;
};

struct ApplicationRegistry {
    std::mutex mutex;
    std::vector<ApplicationEntry> entries;
};

ApplicationRegistry& registry()
{
    static ApplicationRegistry instance;
    return instance;
}

// Which application each visible window belongs to. Main thread only, as the windows.
struct WindowClaim {
    std::weak_ptr<UIWindow> window;
    std::weak_ptr<UIApplication> application;
};

std::vector<WindowClaim>& windowClaims()
{
    static std::vector<WindowClaim> claims;
    return claims;
}

std::shared_ptr<UIApplication> ownerOf(const std::shared_ptr<UIWindow>& window)
{
    for (const WindowClaim& claim : windowClaims()) {
        if (claim.window.lock() == window)
            return claim.application.lock();
    }
    return nullptr;
}

} // namespace

UIApplication::UIApplication(std::string bundleIdentifier, std::weak_ptr<ApplicationContext> context,
    std::weak_ptr<UIApplicationDelegate> delegate, std::weak_ptr<SimulatedPhone> phone)
    : bundleIdentifier_(std::move(bundleIdentifier))
    , context_(std::move(context))
    , delegate_(std::move(delegate))
    , phone_(std::move(phone))
{
}

UIApplication::~UIApplication() = default;

std::shared_ptr<UIApplication> UIApplication::make(std::string bundleIdentifier,
    const std::shared_ptr<ApplicationContext>& context, std::weak_ptr<UIApplicationDelegate> delegate,
    std::weak_ptr<SimulatedPhone> phone)
{
    std::shared_ptr<UIApplication> application(
        new UIApplication(std::move(bundleIdentifier), context, std::move(delegate), std::move(phone)));
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.entries.push_back({ context, application, nullptr });
    return application;
}

std::shared_ptr<UIApplication> UIApplication::sharedApplication()
{
    const std::shared_ptr<ApplicationContext> context = ApplicationContext::current();
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    std::erase_if(shared.entries,
        [](const ApplicationEntry& entry) { return entry.context.expired() || entry.application.expired(); });
    for (const ApplicationEntry& entry : shared.entries) {
        if (entry.context.lock() != context)
            continue;
        if (auto application = entry.application.lock())
            return application;
    }
    std::string identifier;
    if (context->mainBundle())
        identifier = context->mainBundle()->bundleIdentifier().value_or("");
    std::shared_ptr<UIApplication> application(new UIApplication(std::move(identifier), context, {}, {}));
    application->standalone_ = true;
    application->state_ = UIApplicationStateActive;
    shared.entries.push_back({ context, application, application });
    return application;
}

std::shared_ptr<SimulatedPhone> UIApplication::phone() const
{
    // A stand-alone application opens URLs on whatever phone the process runs.
    return standalone_ ? SimulatedPhone::current() : phone_.lock();
}

bool UIApplication::openURL(const std::shared_ptr<NSURL>& url)
{
    const auto onPhone = phone();
    if (!onPhone)
        return false;
    std::optional<std::string> source;
    if (!bundleIdentifier_.empty())
        source = bundleIdentifier_;
    return onPhone->openURL(url, source);
}

bool UIApplication::canOpenURL(const std::shared_ptr<NSURL>& url) const
{
    const auto onPhone = phone();
    return onPhone && onPhone->canOpenURL(url);
}

void UIApplication::setStatusBarStyleAnimated(UIStatusBarStyle style, bool /*animated*/)
{
    // The bar is drawn by the simulator from the recorded style; there is no animation to run.
    statusBarStyle_ = style;
}

UIStatusBarStyle UIApplication::shownStatusBarStyle() const
{
    // Light text needs a screen darker than this under it, dark text one lighter than the other.
    constexpr double lightContentLimit = 0.75;
    constexpr double darkContentLimit = 0.25;
    const auto windows = this->windows();
    if (windows.empty())
        return statusBarStyle_;
    // The application's first window holds its screens; the ones shown after it (a progress
    // view's, an alert's) lie over part of the screen only. The bar's middle is where its time is.
    const auto under = shownColorAt(windows.front(), CGPointMake(DeviceFacts::current().screenWidth / 2, 10));
    if (!under)
        return statusBarStyle_;
    const double brightness = perceivedBrightness(*under);
    if (statusBarStyle_ == UIStatusBarStyleLightContent && brightness > lightContentLimit)
        return UIStatusBarStyleDefault;
    if (statusBarStyle_ == UIStatusBarStyleDefault && brightness < darkContentLimit)
        return UIStatusBarStyleLightContent;
    return statusBarStyle_;
}

void UIApplication::setStatusBarHiddenWithAnimation(bool hidden, UIStatusBarAnimation /*animation*/)
{
    statusBarHidden_ = hidden;
}

CGRect UIApplication::statusBarFrame() const
{
    if (statusBarHidden_)
        return CGRectZero;
    return CGRectMake(0, 0, DeviceFacts::current().screenWidth, 20);
}

void UIApplication::beginIgnoringInteractionEvents() { ++ignoringInteractionEvents_; }

void UIApplication::endIgnoringInteractionEvents()
{
    if (ignoringInteractionEvents_ > 0)
        --ignoringInteractionEvents_;
}

// Windows

void UIApplication::claimVisibleWindows()
{
    auto& claims = windowClaims();
    std::erase_if(claims, [](const WindowClaim& claim) { return claim.window.expired(); });
    const auto visible = UIWindow::visibleWindows();
    const auto key = UIWindow::keyWindow();
    if (visible.empty() && !key)
        return;
    const auto current = sharedApplication();
    for (const auto& window : visible) {
        if (!ownerOf(window))
            claims.push_back({ window, current });
    }
    if (key && !ownerOf(key))
        claims.push_back({ key, current });
    if (key && ownerOf(key) == current)
        current->lastKeyWindow_ = key;
}

std::shared_ptr<UIWindow> UIApplication::keyWindow() const
{
    claimVisibleWindows();
    if (const auto key = UIWindow::keyWindow(); key && ownerOf(key).get() == this)
        return key;
    if (const auto last = lastKeyWindow_.lock(); last && last->isVisible())
        return last;
    return nullptr;
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const
{
    claimVisibleWindows();
    std::vector<std::shared_ptr<UIWindow>> mine;
    for (const auto& window : UIWindow::visibleWindows()) {
        if (ownerOf(window).get() == this)
            mine.push_back(window);
    }
    return mine;
}

void UIApplication::restoreKeyWindow()
{
    if (const auto last = lastKeyWindow_.lock())
        last->makeKeyWindow();
}

} // namespace platform
