#pragma once

// The simulated phone: a device directory (see Device) with applications installed on it, the one
// application in front, and the routing of opened URLs between applications and to the system's
// own handlers.
//
// Applications. Installing registers the bundle's Info entries (its URL schemes above all) and
// makes its sandbox. Launching makes the application's process: a fresh ApplicationContext on its
// sandbox, its delegate (made with that context current) and its UIApplication. Ending the
// process drops all three; the sandbox stays until the application is deleted. The keychain and
// the pasteboards are the device's files, so they outlive applications, and a second process on
// the same device directory sees them: the record of a running application (`Running`) is where
// an application run in a separate process would be attached.
//
// The platform's order of life-cycle calls, each first to the delegate and then as the matching
// notification on the application's own notification centre, with the application's context
// current while its code runs:
//
//   launch from the home screen:  didFinishLaunching, didBecomeActive
//   launch by a URL:              didFinishLaunching (options with the URL and the source),
//                                 openURL (when launching answered YES), didBecomeActive
//   back to the front by a URL:   willEnterForeground, openURL, didBecomeActive
//   leaving the front:            willResignActive, didEnterBackground
//   ending (terminateApplication): [willResignActive, didEnterBackground when in front],
//                                 willTerminate
//   memory warning:               didReceiveMemoryWarning (the front application)
//
// When application A opens a URL of B's scheme, `openURL` answers YES at once and, on the main
// run loop afterwards, A leaves the front and then B comes to the front by the URL. The scheme is
// matched without regard to case; the application installed first wins a scheme two register.
// "tel:"/"telprompt:" (dialler), "http:"/"https:" (browser) and "itms-services:" (installer) go to
// the system's handlers, which record what they were asked and leave the caller in front. URLs
// nobody registered answer NO.
//
// Ending a process (terminate, delete, `platform::exit`, an uncaught exception in any of its
// tasks, whether or not the application installed an exception handler) ends its context
// (ApplicationContext, Process): its queued work, timers, URL tasks and shared instances go, and
// the other applications go on. An application that ends itself, from
// any thread, gets no further calls from that moment and loses the rest of its process on the
// next turn of the main run loop, as the platform's exit does: the phone installs the process-exit
// hook when it is made (see ProcessExit.h), and the hook does nothing once the phone has gone.
//
// The phone owns its Device and makes it the process's current device; the latest phone made is
// `current`. Main thread only.
//
//   auto phone = SimulatedPhone::create(dir).value();
//   phone->installApplication(app);
//   phone->launchApplication("com.test.fieldlarkmgr");

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Result.h"
#include "platform/net/NSURL.h"
#include "platform/phone/PhoneApplication.h"

namespace platform {

class ApplicationContext;
class Device;
class NSBundle;
class UIApplication;
class UIApplicationDelegate;

enum class SystemHandler { Dialler, Browser, Installer };

struct SystemURLRequest {
    SystemHandler handler;
    std::string URL;
    // The bundle identifier of the application that asked; absent when the person did.
    std::optional<std::string> sourceApplication;
};

class SimulatedPhone : public std::enable_shared_from_this<SimulatedPhone> {
public:
    // Opens (or makes) the device directory and makes the device current.
    static Result<std::shared_ptr<SimulatedPhone>> create(std::filesystem::path deviceDirectory);
    static std::shared_ptr<SimulatedPhone> current();

    ~SimulatedPhone();
    SimulatedPhone(const SimulatedPhone&) = delete;
    SimulatedPhone& operator=(const SimulatedPhone&) = delete;

    const std::shared_ptr<Device>& device() const { return device_; }

    // Installation. Installing an identifier that is installed already replaces its Info entries
    // and delegate, ending its process first; its sandbox stays.
    Result<void> installApplication(PhoneApplication application);
    // Ends the process without calls (as the system kills it) and removes the sandbox with the
    // user defaults in it. The keychain and the pasteboards stay.
    Result<void> deleteApplication(const std::string& bundleIdentifier);
    bool isApplicationInstalled(const std::string& bundleIdentifier) const;
    // In the order of installation.
    std::vector<std::string> installedApplications() const;
    // The installed application's bundle (its Info entries); null when it is not installed.
    std::shared_ptr<NSBundle> applicationBundle(const std::string& bundleIdentifier) const;

    // A tap on the application's icon: it comes to the front, launched when it is not running.
    // NO when it is not installed.
    bool launchApplication(const std::string& bundleIdentifier);
    // The front application leaves the front; no application is in front afterwards.
    void pressHomeButton();
    // Ends a running application with its terminate call (see above).
    void terminateApplication(const std::string& bundleIdentifier);
    void simulateMemoryWarning();

    // Running applications; null when not running.
    std::shared_ptr<UIApplication> application(const std::string& bundleIdentifier) const;
    std::shared_ptr<UIApplicationDelegate> applicationDelegate(const std::string& bundleIdentifier) const;
    std::shared_ptr<ApplicationContext> applicationContext(const std::string& bundleIdentifier) const;
    std::shared_ptr<UIApplication> frontApplication() const;
    std::optional<std::string> frontApplicationIdentifier() const;

    // URLs. `sourceApplication` is the opener's bundle identifier, absent for the person.
    bool openURL(const std::shared_ptr<NSURL>& url, const std::optional<std::string>& sourceApplication);
    bool canOpenURL(const std::shared_ptr<NSURL>& url) const;
    // The installed application that answers the scheme, if any (system handlers are not counted).
    std::optional<std::string> applicationForURLScheme(const std::string& scheme) const;
    std::vector<SystemURLRequest> systemURLRequests() const { return systemRequests_; }
    std::vector<SystemURLRequest> systemURLRequests(SystemHandler handler) const;

private:
    struct Running {
        std::shared_ptr<ApplicationContext> context;
        std::shared_ptr<UIApplicationDelegate> delegate;
        std::shared_ptr<UIApplication> application;
    };
    struct Installed {
        PhoneApplication description;
        std::shared_ptr<NSBundle> bundle;
        std::shared_ptr<Running> running;
    };

    explicit SimulatedPhone(std::shared_ptr<Device> device);
    static std::optional<SystemHandler> systemHandlerForScheme(const std::string& lowerCaseScheme);

    Installed* installed(const std::string& bundleIdentifier);
    const Installed* installed(const std::string& bundleIdentifier) const;
    std::shared_ptr<Running> running(const std::string& bundleIdentifier) const;
    // Makes the process and runs didFinishLaunching; answers what launching answered.
    std::shared_ptr<Running> startProcess(const std::string& bundleIdentifier, const nlohmann::json& launchOptions,
        bool* launchAnswer);
    // Drops the process without calls.
    void endProcess(const std::string& bundleIdentifier);
    // Gives the memory an ended application freed back to the system.
    static void returnFreedMemory();
    void leaveFront();
    // Brings the application to the front, launching it when needed, and delivers the URL.
    void bringToFront(const std::string& bundleIdentifier, const std::shared_ptr<NSURL>& url,
        const std::optional<std::string>& sourceApplication);
    static void applicationAskedToExit(const std::weak_ptr<SimulatedPhone>& weak);
    void processEnded(const std::shared_ptr<ApplicationContext>& context);

    std::shared_ptr<Device> device_;
    std::uint64_t networkObserver_ = 0;
    std::map<std::string, Installed> applications_;
    std::vector<std::string> installOrder_;
    std::string front_;
    std::vector<SystemURLRequest> systemRequests_;
};

} // namespace platform
