#include "sim/Simulator.h"

#include "backend/control/ControlRequestGuard.h"

#include <cstdio>

#include "sim/ApplicationChoice.h"
#include "sim/ControlServer.h"
#include "sim/DeviceDirectoryLock.h"
#include "sim/KWDemoApplication.h"
#include "sim/NatterDemoApplication.h"
#include "sim/StandInApplication.h"

#include "Common/net/ServiceConfig.h"
#include "backend/core/BackendServer.h"
#include "counterparts/kw/KWApplication.h"
#include "counterparts/kwbrowser/KWBrowserApplication.h"
#include "counterparts/mall/ShoppingApplication.h"
#include "counterparts/natter/NatterApplication.h"
#include "counterparts/orchard/OrchardApplication.h"
#include "platform/device/Device.h"
#include "platform/dispatch/Process.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSLog.h"
#include "platform/libs/MBProgressHUD.h"
#include "platform/net/RunningLoads.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplication.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAnimationRegistry.h"
#include "platform/uikit/UIDriver.h"
#include "platform/uikit/UIDriverWalk.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sim {

namespace {

// How often the screen is described while the page watches: often enough for animations to
// show as motion.
constexpr double watchInterval = 0.04;
// Turns of quiet in a row, a few milliseconds apart, that count as settled: a reply that is a
// loopback round trip away lands within them.
constexpr int quietTurnsToSettle = 3;
constexpr double quietTurnInterval = 0.01;
// The embedded back-end's request log shares the simulator's process, which runs for a whole
// session of relaunches and logins: a smaller budget than the standalone back-end's keeps its
// resident memory level, and still holds the recent requests the control API shows.
constexpr size_t embeddedRequestLogBytes = 4 * 1024 * 1024;

platform::NSError simulatorError(std::string message)
{
    return platform::NSError("fieldlark.simulator", 1, { { platform::NSLocalizedDescriptionKey, std::move(message) } });
}

} // namespace

std::filesystem::path Simulator::defaultDeviceDirectory()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::filesystem::path(data) / "fieldlark" / "device";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "fieldlark" / "device";
    return std::filesystem::temp_directory_path() / "fieldlark" / "device";
}

Simulator::Simulator(Options options)
    : options_(std::move(options))
    , log_(std::make_unique<platform::NSLogCapture>())
{
}

platform::Result<std::unique_ptr<Simulator>> Simulator::start(Options options)
{
    if (options.deviceDirectory.empty())
        options.deviceDirectory = defaultDeviceDirectory();
    if (!backend::isLoopbackAddress(options.host)) {
        if (!options.allowRemote)
            return platform::NSError("fieldlark.simulator", 3,
                { { platform::NSLocalizedDescriptionKey,
                    "refusing to listen on " + options.host
                        + ": anyone on that network could drive the phone and read the request log"
                          " (--allow-remote does it anyway)" } });
        std::fprintf(stderr,
            "fieldlark: WARNING: listening on %s: anyone on the network can drive the phone and read the request "
            "log\n",
            options.host.c_str());
    }
    // The lock, the settings and the embedded back-end's data go into the device directory too.
    platform::Device::makeFilesOwnerOnly();
    std::unique_ptr<Simulator> simulator(new Simulator(std::move(options)));
    auto lock = DeviceDirectoryLock::acquire(simulator->options_.deviceDirectory);
    if (!lock.hasValue())
        return lock.error();
    simulator->deviceLock_ = std::move(lock).value();
    auto& loop = platform::RunLoop::main();
    loop.bindToCurrentThread();
    if (loop.isVirtualClock())
        loop.useRealClock();
    simulator->server_ = std::make_unique<ControlServer>(*simulator);
    auto port = simulator->server_->bind(simulator->options_.host, simulator->options_.port);
    if (!port.hasValue())
        return port.error();
    simulator->port_ = port.value();
    if (simulator->options_.reset)
        simulator->resetDeviceDirectory();
    if (auto error = simulator->startBackend())
        return simulatorError(*error);
    if (auto error = simulator->writeDeliveryAndPickupSwitch())
        return simulatorError(*error);
    if (auto error = simulator->startPhone())
        return simulatorError(*error);
    simulator->server_->listen();
    simulator->watchScreen();
    return simulator;
}

Simulator::~Simulator()
{
    auto& loop = platform::RunLoop::main();
    // Calls still waiting answer at once rather than after the phone has settled.
    stopping_ = true;
    feed_.close();
    // Handlers may be waiting for the main loop: keep it turning until the server has stopped,
    // then run what handlers that gave up waiting left on it, while its receivers still live.
    if (server_)
        server_->stop();
    loop.runPending();
    server_.reset();
    alive_.reset();
    loop.cancel(watchTimer_);
    if (phone_ && phone_->application(applicationIdentifier_))
        phone_->terminateApplication(applicationIdentifier_);
    loop.runPending();
    actions_.reset();
    screen_.reset();
    phone_.reset();
    if (backend_)
        backend_->stop();
}

void Simulator::resetDeviceDirectory()
{
    // Everything goes but the lock this simulator holds.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(options_.deviceDirectory, error)) {
        if (entry.path().filename() == DeviceDirectoryLock::fileName)
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

std::optional<std::string> Simulator::writeDeliveryAndPickupSwitch()
{
    // The file may hold the person's own overrides: only the switch changes.
    const auto file = options_.deviceDirectory / ServiceConfig::configFileName;
    nlohmann::json configuration = nlohmann::json::object();
    if (std::ifstream in(file); in) {
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
        if (parsed.is_object())
            configuration = std::move(parsed);
    }
    auto& developer = configuration[ServiceConfig::developerSection];
    if (!developer.is_object())
        developer = nlohmann::json::object();
    developer[ServiceConfig::deliveryAndPickupKey] = options_.deliveryAndPickup;
    std::error_code error;
    std::filesystem::create_directories(options_.deviceDirectory, error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << configuration.dump(2) << "\n";
    if (!out)
        return "cannot write " + file.string();
    return std::nullopt;
}

std::string Simulator::address() const { return "http://" + options_.host + ":" + std::to_string(port_); }

std::optional<std::string> Simulator::startBackend()
{
    if (options_.backendDescription) {
        auto described = readBackendDescription(*options_.backendDescription);
        if (!described.endpoints)
            return described.error;
        endpoints_ = *described.endpoints;
    } else {
        backend::BackendServer::Options backendOptions;
        backendOptions.dataDir = options_.deviceDirectory / "fieldlark-backend";
        backendOptions.seedDemo = true;
        backendOptions.requestLogMaxBytes = embeddedRequestLogBytes;
        backend_ = std::make_unique<backend::BackendServer>(backendOptions);
        if (auto error = backend_->start())
            return "fieldlark-backend did not start: " + error->message;
        endpoints_ = { backend_->ports(), backend_->caFile() };
    }
    mapServiceHosts(endpoints_);
    return std::nullopt;
}

std::optional<std::string> Simulator::startPhone()
{
    auto phone = platform::SimulatedPhone::create(options_.deviceDirectory);
    if (!phone.hasValue())
        return "the device directory " + options_.deviceDirectory.string()
            + " cannot be used: " + phone.error().localizedDescription();
    phone_ = phone.value();
    auto application
        = options_.standInApplication || !hasFieldlarkApplication() ? standInApplication() : fieldlarkApplication();
    applicationIdentifier_ = application.bundleIdentifier;
    if (auto installed = phone_->installApplication(std::move(application)); !installed.hasValue())
        return "the application could not be installed: " + installed.error().localizedDescription();
    // The retailer's shopping application, which the home page's mall tile opens.
    if (auto installed = counterparts::installShoppingApplication(*phone_); !installed.hasValue())
        return "the shopping application could not be installed: " + installed.error().localizedDescription();
    // Natter, which the application shares to; its log lasts as long as the simulator.
    counterparts_ = { counterparts::natterCounterpart() };
    // KW and Orchard, which the application shares to through the KW library.
    counterparts_.push_back(counterparts::kwCounterpart(options_.kwProfile));
    counterparts_.push_back(counterparts::orchardCounterpart(options_.orchardProfile));
    // The KW browser, where the KW library's browser share and login open when KW cannot.
    counterparts_.push_back(counterparts::kwBrowserCounterpart(options_.kwBrowserProfile));
    for (const auto& counterpart : counterparts_)
        if (auto installed = counterpart.install(*phone_); !installed.hasValue())
            return counterpart.name + " could not be installed: " + installed.error().localizedDescription();
    // The developer application "纳特接口", which reaches what the Natter library offers beyond sharing.
    if (auto installed = phone_->installApplication(natterDemoApplication()); !installed.hasValue())
        return "纳特接口 could not be installed: " + installed.error().localizedDescription();
    // The developer application "KW接口", which reaches what the KW library's login side offers.
    if (auto installed = phone_->installApplication(kwDemoApplication()); !installed.hasValue())
        return "KW接口 could not be installed: " + installed.error().localizedDescription();
    screen_ = std::make_unique<PhoneScreen>(phone_, applicationIdentifier_);
    actions_ = std::make_unique<PhoneActions>(*screen_);
    if (!phone_->launchApplication(applicationIdentifier_))
        return "the application could not be launched";
    return std::nullopt;
}

const counterparts::Counterpart* Simulator::counterpart(const std::string& name) const
{
    for (const auto& counterpart : counterparts_)
        if (counterpart.name == name)
            return &counterpart;
    return nullptr;
}

void Simulator::run() { platform::RunLoop::main().run(); }

void Simulator::stop() { platform::RunLoop::main().stop(); }

void Simulator::whenSettled(std::function<void(bool)> then, std::optional<double> timeoutSeconds)
{
    const double deadline
        = platform::RunLoop::main().monotonicNow() + timeoutSeconds.value_or(options_.settleTimeoutSeconds);
    checkSettled(std::move(then), deadline, 0);
}

void Simulator::checkSettled(std::function<void(bool)> then, double deadline, int quietTurns)
{
    auto& loop = platform::RunLoop::main();
    quietTurns = pendingWork().empty() ? quietTurns + 1 : 0;
    if (quietTurns >= quietTurnsToSettle || loop.monotonicNow() >= deadline || stopping_) {
        publishScreen();
        then(quietTurns >= quietTurnsToSettle);
        return;
    }
    std::weak_ptr<int> alive = alive_;
    // The simulator's own work belongs to no application: it must go on when the one in front
    // ends.
    platform::Process::Scope outsideAnyApplication(nullptr);
    // `this` is guarded by `alive`: the simulator drops it when it goes.
    loop.postAfter(quietTurnInterval, [this, alive, then = std::move(then), deadline, quietTurns]() mutable {
        if (alive.lock())
            checkSettled(std::move(then), deadline, quietTurns);
    });
}

std::vector<std::string> Simulator::pendingWork() const
{
    std::vector<std::string> pending;
    if (!platform::RunLoop::main().isIdle())
        pending.emplace_back("main queue");
    const auto& animations = platform::UIAnimationRegistry::shared();
    if (animations.hasRunningTransition())
        pending.emplace_back("transition");
    else if (animations.hasRunningAnimations())
        pending.emplace_back("animation");
    else if (platform::UIDriver().isBusy())
        pending.emplace_back("scroll");
    if (!screen_ || !phone_)
        return pending;
    bool progressShows = false;
    for (const auto& window : screen_->windows())
        platform::detail::walkVisible(window,
            [&](const std::shared_ptr<platform::UIView>& view, const platform::CGRect&) {
                if (dynamic_cast<platform::MBProgressHUD*>(view.get()))
                    progressShows = true;
                else if (auto* indicator = dynamic_cast<platform::UIActivityIndicatorView*>(view.get()))
                    progressShows = progressShows || indicator->isAnimating();
            });
    if (progressShows)
        pending.emplace_back("progress view");
    if (const auto front = phone_->frontApplication())
        if (const auto context = front->context())
            for (const auto& address : platform::RunningLoads::shared().addressesOf(context.get()))
                pending.push_back("request " + address);
    return pending;
}

nlohmann::json Simulator::publishScreen()
{
    auto screen = screen_->describe();
    feed_.publish(screen.dump());
    return screen;
}

nlohmann::json Simulator::systemRequests() const
{
    nlohmann::json requests = nlohmann::json::array();
    for (const auto& request : phone_->systemURLRequests()) {
        const char* handler = request.handler == platform::SystemHandler::Dialler ? "dialler"
            : request.handler == platform::SystemHandler::Browser                 ? "browser"
                                                                                  : "installer";
        requests.push_back({ { "handler", handler }, { "url", request.URL },
            { "source",
                request.sourceApplication ? nlohmann::json(*request.sourceApplication) : nlohmann::json(nullptr) } });
    }
    return { { "requests", std::move(requests) } };
}

void Simulator::watchScreen()
{
    if (feed_.watchers() > 0)
        publishScreen();
    std::weak_ptr<int> alive = alive_;
    platform::Process::Scope outsideAnyApplication(nullptr);
    // `this` is guarded by `alive`, and the destructor cancels the timer as well.
    watchTimer_ = platform::RunLoop::main().postAfter(watchInterval, [this, alive] {
        if (alive.lock())
            watchScreen();
    });
}

std::shared_ptr<platform::Device> Simulator::device() const { return phone_ ? phone_->device() : nullptr; }

} // namespace sim
