#include "platform/phone/SimulatedPhone.h"

#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/UncaughtException.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/ProcessExit.h"
#include "platform/net/RunningLoads.h"
#include "platform/phone/UIApplication.h"
#include "platform/phone/UIApplicationDelegate.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

std::weak_ptr<SimulatedPhone>& currentPhone()
{
    static std::weak_ptr<SimulatedPhone> phone;
    return phone;
}

} // namespace

SimulatedPhone::SimulatedPhone(std::shared_ptr<Device> device)
    : device_(std::move(device))
{
}

Result<std::shared_ptr<SimulatedPhone>> SimulatedPhone::create(std::filesystem::path deviceDirectory)
{
    Result<std::shared_ptr<Device>> device = Device::create(std::move(deviceDirectory));
    if (!device.hasValue())
        return device.error();
    std::shared_ptr<SimulatedPhone> phone(new SimulatedPhone(device.value()));
    // URL loading stands below the device and learns from the phone when its network goes down or
    // comes back.
    const auto linkIsDown = [](const NetworkState& state) { return !state.wifiConnected && !state.cellularConnected; };
    RunningLoads::shared().setOffline(linkIsDown(phone->device_->network().state()));
    phone->networkObserver_ = phone->device_->network().addObserver(
        [linkIsDown](const NetworkState& state) { RunningLoads::shared().setOffline(linkIsDown(state)); });
    Device::setCurrent(phone->device_);
    currentPhone() = phone;
    // The hook holds the phone weakly: a phone that has gone leaves the exit to do nothing more.
    setProcessExitHook(
        [weak = std::weak_ptr<SimulatedPhone>(phone)](ProcessEnd, int) { applicationAskedToExit(weak); });
    NSRouteUncaughtExceptionsToApplications();
    return phone;
}

std::shared_ptr<SimulatedPhone> SimulatedPhone::current() { return currentPhone().lock(); }

SimulatedPhone::~SimulatedPhone()
{
    for (const auto& [identifier, installed] : applications_)
        endProcess(identifier);
    device_->network().removeObserver(networkObserver_);
    RunningLoads::shared().setOffline(false);
    if (Device::current() == device_)
        Device::setCurrent(nullptr);
}

// Installation

Result<void> SimulatedPhone::installApplication(PhoneApplication application)
{
    FL_ASSERT_MAIN_THREAD();
    const std::string identifier = application.bundleIdentifier;
    Result<std::filesystem::path> sandbox = device_->installApplication(identifier);
    if (!sandbox.hasValue())
        return sandbox.error();
    auto bundle = NSBundle::create(application.infoDictionary(), application.bundlePath);
    if (auto* existing = installed(identifier)) {
        endProcess(identifier);
        existing->description = std::move(application);
        existing->bundle = std::move(bundle);
        return Result<void>::success();
    }
    applications_[identifier] = Installed { std::move(application), std::move(bundle), nullptr };
    installOrder_.push_back(identifier);
    return Result<void>::success();
}

Result<void> SimulatedPhone::deleteApplication(const std::string& bundleIdentifier)
{
    FL_ASSERT_MAIN_THREAD();
    if (installed(bundleIdentifier)) {
        endProcess(bundleIdentifier);
        applications_.erase(bundleIdentifier);
        std::erase(installOrder_, bundleIdentifier);
    }
    return device_->deleteApplication(bundleIdentifier);
}

bool SimulatedPhone::isApplicationInstalled(const std::string& bundleIdentifier) const
{
    return installed(bundleIdentifier) != nullptr;
}

std::vector<std::string> SimulatedPhone::installedApplications() const { return installOrder_; }

std::shared_ptr<NSBundle> SimulatedPhone::applicationBundle(const std::string& bundleIdentifier) const
{
    const Installed* application = installed(bundleIdentifier);
    return application ? application->bundle : nullptr;
}

// Running

bool SimulatedPhone::launchApplication(const std::string& bundleIdentifier)
{
    FL_ASSERT_MAIN_THREAD();
    if (!installed(bundleIdentifier))
        return false;
    bringToFront(bundleIdentifier, nullptr, std::nullopt);
    return true;
}

void SimulatedPhone::pressHomeButton()
{
    FL_ASSERT_MAIN_THREAD();
    leaveFront();
}

void SimulatedPhone::terminateApplication(const std::string& bundleIdentifier)
{
    FL_ASSERT_MAIN_THREAD();
    const auto process = running(bundleIdentifier);
    if (!process || process->context->hasEnded())
        return;
    const auto self = shared_from_this();
    if (front_ == bundleIdentifier)
        leaveFront();
    process->application->terminate();
    endProcess(bundleIdentifier);
}

void SimulatedPhone::simulateMemoryWarning()
{
    if (const auto process = running(front_); process && !process->context->hasEnded())
        process->application->receiveMemoryWarning();
}

std::shared_ptr<UIApplication> SimulatedPhone::application(const std::string& bundleIdentifier) const
{
    const auto process = running(bundleIdentifier);
    return process ? process->application : nullptr;
}

std::shared_ptr<UIApplicationDelegate> SimulatedPhone::applicationDelegate(const std::string& bundleIdentifier) const
{
    const auto process = running(bundleIdentifier);
    return process ? process->delegate : nullptr;
}

std::shared_ptr<ApplicationContext> SimulatedPhone::applicationContext(const std::string& bundleIdentifier) const
{
    const auto process = running(bundleIdentifier);
    return process ? process->context : nullptr;
}

std::shared_ptr<UIApplication> SimulatedPhone::frontApplication() const { return application(front_); }

std::optional<std::string> SimulatedPhone::frontApplicationIdentifier() const
{
    if (front_.empty())
        return std::nullopt;
    return front_;
}

// Internals

SimulatedPhone::Installed* SimulatedPhone::installed(const std::string& bundleIdentifier)
{
    const auto found = applications_.find(bundleIdentifier);
    return found == applications_.end() ? nullptr : &found->second;
}

const SimulatedPhone::Installed* SimulatedPhone::installed(const std::string& bundleIdentifier) const
{
    const auto found = applications_.find(bundleIdentifier);
    return found == applications_.end() ? nullptr : &found->second;
}

std::shared_ptr<SimulatedPhone::Running> SimulatedPhone::running(const std::string& bundleIdentifier) const
{
    const Installed* application = installed(bundleIdentifier);
    return application ? application->running : nullptr;
}

std::shared_ptr<SimulatedPhone::Running> SimulatedPhone::startProcess(const std::string& bundleIdentifier,
    const nlohmann::json& launchOptions, bool* launchAnswer)
{
    Installed* application = installed(bundleIdentifier);
    Result<std::filesystem::path> sandbox = device_->installApplication(bundleIdentifier);
    if (!sandbox.hasValue())
        return nullptr;
    Result<std::shared_ptr<ApplicationContext>> context
        = ApplicationContext::create(sandbox.value(), application->bundle);
    if (!context.hasValue())
        return nullptr;
    auto process = std::make_shared<Running>();
    process->context = context.value();
    // The application object comes first, as the platform's application main makes it before the
    // delegate: a delegate asking for the shared application while it is made finds this one.
    process->application = UIApplication::make(bundleIdentifier, process->context, {}, weak_from_this());
    {
        ApplicationContext::Scope scope(process->context);
        try {
            if (application->description.makeDelegate)
                process->delegate = application->description.makeDelegate();
        } catch (...) {
            // A delegate that cannot be made is the application failing at start.
            reportUncaughtException(std::current_exception());
            return nullptr;
        }
        if (!process->delegate)
            process->delegate = std::make_shared<UIApplicationDelegate>();
    }
    process->application->delegate_ = process->delegate;
    application->running = process;
    *launchAnswer = process->application->finishLaunching(launchOptions);
    return process;
}

void SimulatedPhone::endProcess(const std::string& bundleIdentifier)
{
    Installed* application = installed(bundleIdentifier);
    if (!application || !application->running)
        return;
    std::shared_ptr<Running> process = std::move(application->running);
    application->running.reset();
    if (front_ == bundleIdentifier)
        front_.clear();
    const std::shared_ptr<ApplicationContext> context = process->context;
    if (Process::mainThreadProcess() == context)
        ApplicationContext::setCurrent(nullptr);
    // Nothing more of it runs from here. The delegate and the application object go first, with
    // the windows and controllers they hold, then the rest of the process: its queued work,
    // timers, URL tasks and shared instances, and the defaults are written one last time.
    context->markEnded();
    {
        ApplicationContext::Scope scope(context);
        process.reset();
    }
    context->end();
    returnFreedMemory();
}

void SimulatedPhone::returnFreedMemory()
{
#if defined(__GLIBC__)
    // Every application shares the phone's one OS process. What an ended one freed would stay in
    // the allocator's per-thread arenas (its worker threads allocated it), scattered between live
    // blocks, and the process's resident memory would grow with each launch; a phone's process
    // exit gives it all back. Returning the free pages to the system is the nearest to that.
    malloc_trim(0);
#endif
}

void SimulatedPhone::leaveFront()
{
    const auto process = running(front_);
    front_.clear();
    if (!process || process->context->hasEnded())
        return;
    // Windows shown since the application last came to the front are its own.
    UIApplication::claimVisibleWindows();
    process->application->resignActive();
    process->application->enterBackground();
}

void SimulatedPhone::bringToFront(const std::string& bundleIdentifier, const std::shared_ptr<NSURL>& url,
    const std::optional<std::string>& sourceApplication)
{
    const auto self = shared_from_this();
    if (front_ == bundleIdentifier) {
        const auto process = running(bundleIdentifier);
        if (process && !process->context->hasEnded() && url)
            process->application->deliverOpenURL(url, sourceApplication);
        return;
    }
    leaveFront();

    auto process = running(bundleIdentifier);
    if (process && process->context->hasEnded())
        return;
    if (!process) {
        nlohmann::json options = nlohmann::json::object();
        if (url) {
            options[UIApplicationLaunchOptionsURLKey] = url->absoluteString();
            if (sourceApplication)
                options[UIApplicationLaunchOptionsSourceApplicationKey] = *sourceApplication;
        }
        front_ = bundleIdentifier;
        bool launched = false;
        process = startProcess(bundleIdentifier, options, &launched);
        if (!process) {
            front_.clear();
            return;
        }
        ApplicationContext::setCurrent(process->context);
        if (launched && url && !process->context->hasEnded())
            process->application->deliverOpenURL(url, sourceApplication);
    } else {
        front_ = bundleIdentifier;
        ApplicationContext::setCurrent(process->context);
        process->application->enterForeground();
        if (url && !process->context->hasEnded())
            process->application->deliverOpenURL(url, sourceApplication);
    }
    if (process->context->hasEnded() || front_ != bundleIdentifier)
        return;
    process->application->restoreKeyWindow();
    process->application->becomeActive();
}

void SimulatedPhone::applicationAskedToExit(const std::weak_ptr<SimulatedPhone>& weak)
{
    // Any thread: the exit comes from inside the application's code, on whichever queue raised or
    // called it. From now on nothing more of the process runs; the rest of its end is the main
    // thread's, on the next turn of the loop. The phone is not locked here: a worker must never
    // hold the last reference to it.
    const auto context = std::dynamic_pointer_cast<ApplicationContext>(Process::current());
    if (!context || !context->markEnded())
        return;
    Process::Scope outsideAnyApplication(nullptr);
    RunLoop::main().post([weak, context] {
        if (const auto self = weak.lock())
            self->processEnded(context);
    });
}

void SimulatedPhone::processEnded(const std::shared_ptr<ApplicationContext>& context)
{
    for (const auto& [identifier, application] : applications_) {
        if (application.running && application.running->context == context) {
            endProcess(identifier);
            return;
        }
    }
    // A context the phone no longer runs still drops what it owns.
    context->end();
}

} // namespace platform
