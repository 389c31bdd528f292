#pragma once

// The simulator: fieldlark-backend with the demo data (in-process on free loopback ports, or one
// running apart that a description file names), a simulated phone on a device directory with the
// application installed and launched, and the page and control API on one HTTP port.
//
// Made and destroyed on the main thread, whose run loop carries the phone (see RunLoop); the HTTP
// server's threads never touch the phone but hand their work to the main loop (MainThreadCall)
// and wait. The program runs the loop with `run`; a test drives it with runUntil while its HTTP
// client waits on another thread.
//
//   auto simulator = Simulator::start({ .port = 8080, .deviceDirectory = dir });
//   if (!simulator.hasValue()) ... simulator.error().localizedDescription() ...
//   simulator.value()->run();

#include "sim/PhoneActions.h"
#include "sim/PhoneScreen.h"
#include "sim/ScreenFeed.h"
#include "sim/ServiceHosts.h"

#include "counterparts/Counterpart.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Result.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace backend {
class BackendServer;
} // namespace backend

namespace platform {
class Device;
class NSLogCapture;
class SimulatedPhone;
} // namespace platform

namespace sim {

class ControlServer;
class DeviceDirectoryLock;

class Simulator {
public:
    struct Options {
        std::string host = "127.0.0.1";
        // A host that is not a loopback address is refused unless this is set: anyone who can
        // reach it drives the phone and reads the request log.
        bool allowRemote = false;
        // 0 picks a free port.
        uint16_t port = 8080;
        std::filesystem::path deviceDirectory;
        // Starts from an empty device (and back-end data) directory.
        bool reset = false;
        // A back-end running apart (see readBackendDescription); none: start one in-process.
        std::optional<std::filesystem::path> backendDescription;
        // Installs the simulator's stand-in application even when the real one is built in.
        bool standInApplication = false;
        // The application's delivery and pickup feature: written into the device's configuration
        // file at every start, so a start without it switches the feature off again.
        bool deliveryAndPickup = false;
        // How long a control call waits for the main loop to settle before it answers anyway.
        double settleTimeoutSeconds = 10;
        // The profiles KW and Orchard are installed with at every start: which schemes they
        // register ("full", "basic" or "old"; Orchard "full" or "old").
        std::string kwProfile = "full";
        std::string orchardProfile = "full";
        // The KW browser's profile at every start: "new" (mkwbrowser), "old" (mtbbrowser) or "both".
        std::string kwBrowserProfile = "new";
    };

    static platform::Result<std::unique_ptr<Simulator>> start(Options options);
    // The user's data directory for the simulator's device: $XDG_DATA_HOME/fieldlark/device, or
    // ~/.local/share/fieldlark/device.
    static std::filesystem::path defaultDeviceDirectory();

    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    uint16_t port() const { return port_; }
    // http://host:port
    std::string address() const;
    const BackendEndpoints& backendEndpoints() const { return endpoints_; }
    // The in-process back-end; null when one runs apart.
    backend::BackendServer* backend() const { return backend_.get(); }
    const std::string& applicationIdentifier() const { return applicationIdentifier_; }

    // Runs the main loop until `stop` (thread-safe).
    void run();
    void stop();

    // Main thread.
    PhoneScreen& screen() { return *screen_; }
    PhoneActions& actions() { return *actions_; }
    // The phone's device (album, camera facts); null before the phone has started.
    std::shared_ptr<platform::Device> device() const;
    // The phone; null before it has started.
    platform::SimulatedPhone* phone() const { return phone_.get(); }
    // The counterpart installed at every start after the application under that name ("natter",
    // "kw", "orchard");
    // null for a name that is none.
    const counterparts::Counterpart* counterpart(const std::string& name) const;
    // Calls `then` once the front application is idle (pendingWork is empty) for a few turns in a
    // row, or once `timeoutSeconds` have passed. `then` hears which. Dropped when the simulator
    // goes first.
    void whenSettled(std::function<void(bool settled)> then, std::optional<double> timeoutSeconds = std::nullopt);
    // What keeps the front application from being idle, each named: "main queue" (work ready to
    // run), "transition", "animation" or "scroll", "progress view" (a progress view or a spinning
    // indicator shows), and "request <address>" for each URL task of its process under way.
    std::vector<std::string> pendingWork() const;
    // Describes the screen and sends it to the page when it changed.
    nlohmann::json publishScreen();
    // What the system's handlers were asked to open, in order:
    // {"requests": [{"handler": "dialler"|"browser"|"installer", "url", "source"}]}, the source
    // being the asking application's bundle identifier, or null when the person asked.
    nlohmann::json systemRequests() const;

    // Thread-safe.
    ScreenFeed& feed() { return feed_; }
    const platform::NSLogCapture& log() const { return *log_; }

private:
    explicit Simulator(Options options);
    std::optional<std::string> startBackend();
    std::optional<std::string> startPhone();
    void resetDeviceDirectory();
    std::optional<std::string> writeDeliveryAndPickupSwitch();
    void checkSettled(std::function<void(bool)> then, double deadline, int quietTurns);
    void watchScreen();

    Options options_;
    // Declared first so it is let go last, once the phone and the back-end have stopped writing.
    std::unique_ptr<DeviceDirectoryLock> deviceLock_;
    // Captures the application's log before anything runs, so /api/log has every line.
    std::unique_ptr<platform::NSLogCapture> log_;
    std::unique_ptr<backend::BackendServer> backend_;
    BackendEndpoints endpoints_;
    std::shared_ptr<platform::SimulatedPhone> phone_;
    std::vector<counterparts::Counterpart> counterparts_;
    std::string applicationIdentifier_;
    std::unique_ptr<PhoneScreen> screen_;
    std::unique_ptr<PhoneActions> actions_;
    ScreenFeed feed_;
    std::unique_ptr<ControlServer> server_;
    uint16_t port_ = 0;
    platform::RunLoop::TimerId watchTimer_ = 0;
    bool stopping_ = false;
    // Work this simulator leaves on the main loop (settle checks, the screen watch) holds this
    // weakly and does nothing once it has gone with the simulator.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace sim
