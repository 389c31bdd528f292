#pragma once

// The delegate of the trivial applications on the phone (the shopping application) and the base
// of test applications: it records every life-cycle call and every URL it is opened with, in a log
// that outlives the delegate, so what an application heard stays readable across its launches.
//
// Event names, in the log's order: "didFinishLaunching", "openURL", "didBecomeActive",
// "willResignActive", "didEnterBackground", "willEnterForeground", "willTerminate",
// "didReceiveMemoryWarning". It takes URLs through the four-argument entry point and answers YES.
//
//   auto log = std::make_shared<ApplicationEventLog>();
//   app.makeDelegate = [log] { return std::make_shared<RecordingApplicationDelegate>(log); };

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/phone/UIApplicationDelegate.h"

namespace counterparts {

struct OpenedURL {
    std::string URL;
    std::optional<std::string> sourceApplication;
};

// Main thread only, as the delegate calls that fill it.
struct ApplicationEventLog {
    std::vector<std::string> events;
    std::vector<OpenedURL> openedURLs;
};

class RecordingApplicationDelegate : public platform::UIApplicationDelegate {
public:
    explicit RecordingApplicationDelegate(std::shared_ptr<ApplicationEventLog> log);

    const std::shared_ptr<ApplicationEventLog>& log() const { return log_; }

    bool applicationDidFinishLaunchingWithOptions(const std::shared_ptr<platform::UIApplication>& application,
        const nlohmann::json& launchOptions) override;
    void applicationDidBecomeActive(const std::shared_ptr<platform::UIApplication>& application) override;
    void applicationWillResignActive(const std::shared_ptr<platform::UIApplication>& application) override;
    void applicationDidEnterBackground(const std::shared_ptr<platform::UIApplication>& application) override;
    void applicationWillEnterForeground(const std::shared_ptr<platform::UIApplication>& application) override;
    void applicationWillTerminate(const std::shared_ptr<platform::UIApplication>& application) override;
    void applicationDidReceiveMemoryWarning(const std::shared_ptr<platform::UIApplication>& application) override;
    bool applicationOpenURL(const std::shared_ptr<platform::UIApplication>& application,
        const std::shared_ptr<platform::NSURL>& url, const std::optional<std::string>& sourceApplication,
        const nlohmann::json& annotation) override;
    bool respondsToApplicationOpenURL() const override { return true; }

private:
    std::shared_ptr<ApplicationEventLog> log_;
};

} // namespace counterparts
