/*
 * Records each life-cycle call to the delegate by appending its event name to the shared
 * ApplicationEventLog, and adds each URL opening with its source to openedURLs as well. Because
 * the log is shared, the delegate made for a later launch keeps appending after the earlier
 * entries.
 */
#include "counterparts/mall/RecordingApplicationDelegate.h"

namespace counterparts {

RecordingApplicationDelegate::RecordingApplicationDelegate(std::shared_ptr<ApplicationEventLog> log)
    : log_(log ? std::move(log) : std::make_shared<ApplicationEventLog>())
{
}

bool RecordingApplicationDelegate::applicationDidFinishLaunchingWithOptions(const std::shared_ptr<
                                                                                platform::UIApplication>&,
    const nlohmann::json&)
{
    log_->events.emplace_back("didFinishLaunching");
    return true;
}

void RecordingApplicationDelegate::applicationDidBecomeActive(const std::shared_ptr<platform::UIApplication>&)
{
    log_->events.emplace_back("didBecomeActive");
}

void RecordingApplicationDelegate::applicationWillResignActive(const std::shared_ptr<platform::UIApplication>&)
{
    log_->events.emplace_back("willResignActive");
}

void RecordingApplicationDelegate::applicationDidEnterBackground(const std::shared_ptr<platform::UIApplication>&)
{
    log_->events.emplace_back("didEnterBackground");
}

void RecordingApplicationDelegate::applicationWillEnterForeground(const std::shared_ptr<platform::UIApplication>&)
{
    log_->events.emplace_back("willEnterForeground");
}

void RecordingApplicationDelegate::applicationWillTerminate(const std::shared_ptr<platform::UIApplication>&)
{
    log_->events.emplace_back("willTerminate");
}

void RecordingApplicationDelegate::applicationDidReceiveMemoryWarning(const std::shared_ptr<platform::UIApplication>&)
{
    log_->events.emplace_back("didReceiveMemoryWarning");
}

bool RecordingApplicationDelegate::applicationOpenURL(const std::shared_ptr<platform::UIApplication>&,
    const std::shared_ptr<platform::NSURL>& url, const std::optional<std::string>& sourceApplication,
    const nlohmann::json&)
{
    log_->events.emplace_back("openURL");
    // A null URL is recorded as an empty string, and the opening is still accepted.
    log_->openedURLs.push_back({ url ? url->absoluteString() : std::string(), sourceApplication });
    return true;
}

} // namespace counterparts
