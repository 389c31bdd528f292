// fieldlark: the phone with the application and fieldlark-backend, shown in a browser.
//
//   fieldlark [--port N] [--host ADDRESS [--allow-remote]] [--device-dir DIR] [--reset] [--backend FILE]
//             [--stand-in-app] [--delivery-pickup] [--kw-profile full|basic|old] [--orchard-profile full|old]
//             [--kw-browser-profile new|old|both]
//
// Prints the page's address and the demo promoter's account, and runs until SIGINT or SIGTERM.

#include "sim/Simulator.h"

#include "counterparts/kw/KWApplication.h"
#include "counterparts/kwbrowser/KWBrowserApplication.h"
#include "counterparts/orchard/OrchardApplication.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSError.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

void usage(std::FILE* out)
{
    std::fprintf(out,
        "usage: fieldlark [--port N] [--host ADDRESS [--allow-remote]] [--device-dir DIR] [--reset]\n"
        "                 [--backend FILE] [--stand-in-app] [--delivery-pickup]\n"
        "                 [--kw-profile full|basic|old] [--orchard-profile full|old]\n"
        "                 [--kw-browser-profile new|old|both]\n"
        "  --port N          the page and control API (default 8080; 0 picks a free port)\n"
        "  --host ADDRESS    the address to listen on (default 127.0.0.1); one that is not a loopback\n"
        "                    address needs --allow-remote: anyone on that network can then drive the\n"
        "                    phone and read the request log\n"
        "  --device-dir DIR  the simulated phone's device directory\n"
        "                    (default %s)\n"
        "  --reset           start from a fresh device and fresh demo data\n"
        "  --backend FILE    use a fieldlark-backend running apart, described by a JSON file of its\n"
        "                    ports ({\"delivery\": 18080, ..., \"caFile\": \"...\"}; see README.md)\n"
        "  --stand-in-app    install the simulator's own small test application instead\n"
        "  --delivery-pickup switch the application's delivery and pickup screens on (a start\n"
        "                    without it switches them off)\n"
        "  --kw-profile P    the schemes KW registers: full (default), basic or old\n"
        "  --orchard-profile P  the schemes Orchard registers: full (default) or old\n"
        "  --kw-browser-profile P  the schemes the KW browser registers: new (mkwbrowser, default),\n"
        "                    old (mtbbrowser) or both\n",
        sim::Simulator::defaultDeviceDirectory().c_str());
}

std::optional<uint16_t> parsePort(const std::string& text)
{
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long port = std::strtol(text.c_str(), nullptr, 10);
    return port <= 65535 ? std::optional<uint16_t>(static_cast<uint16_t>(port)) : std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // Every application of the phone, and the back-end, run in this one process on many threads,
    // and the allocator would give each thread an arena of its own (up to eight per core): what an
    // ended application freed then stays spread over dozens of arenas, and the resident memory
    // grows with each launch. Two arenas keep it near what is live. Set before any thread starts.
    mallopt(M_ARENA_MAX, 2);
#endif
    sim::Simulator::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const bool hasValue = i + 1 < argc;
        if (flag == "--help" || flag == "-h") {
            usage(stdout);
            return 0;
        } else if (flag == "--reset") {
            options.reset = true;
        } else if (flag == "--stand-in-app") {
            options.standInApplication = true;
        } else if (flag == "--allow-remote") {
            options.allowRemote = true;
        } else if (flag == "--delivery-pickup") {
            options.deliveryAndPickup = true;
        } else if (flag == "--port" && hasValue) {
            auto port = parsePort(argv[++i]);
            if (!port) {
                std::fprintf(stderr, "fieldlark: --port takes a port number (0 to 65535)\n");
                return 2;
            }
            options.port = *port;
        } else if (flag == "--host" && hasValue) {
            options.host = argv[++i];
        } else if (flag == "--device-dir" && hasValue) {
            options.deviceDirectory = argv[++i];
        } else if (flag == "--backend" && hasValue) {
            options.backendDescription = std::filesystem::path(argv[++i]);
        } else if (flag == "--kw-profile" && hasValue) {
            options.kwProfile = argv[++i];
            if (counterparts::kwSchemes(options.kwProfile).empty()) {
                std::fprintf(stderr, "fieldlark: --kw-profile is full, basic or old\n");
                return 2;
            }
        } else if (flag == "--orchard-profile" && hasValue) {
            options.orchardProfile = argv[++i];
            if (counterparts::orchardSchemes(options.orchardProfile).empty()) {
                std::fprintf(stderr, "fieldlark: --orchard-profile is full or old\n");
                return 2;
            }
        } else if (flag == "--kw-browser-profile" && hasValue) {
            options.kwBrowserProfile = argv[++i];
            if (counterparts::kwBrowserSchemes(options.kwBrowserProfile).empty()) {
                std::fprintf(stderr, "fieldlark: --kw-browser-profile is new, old or both\n");
                return 2;
            }
        } else {
            const bool known = flag == "--port" || flag == "--host" || flag == "--device-dir" || flag == "--backend"
                || flag == "--kw-profile" || flag == "--orchard-profile" || flag == "--kw-browser-profile";
            if (known)
                std::fprintf(stderr, "fieldlark: %s needs a value\n", flag.c_str());
            else
                std::fprintf(stderr, "fieldlark: unknown flag %s\n", flag.c_str());
            usage(stderr);
            return 2;
        }
    }

    // Block the stop signals before any thread starts, so only the signal thread below hears them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    auto started = sim::Simulator::start(options);
    if (!started.hasValue()) {
        std::fprintf(stderr, "fieldlark: %s\n", started.error().localizedDescription().c_str());
        return 1;
    }
    auto& simulator = *started.value();
    std::printf("fieldlark: the phone is at %s\n", simulator.address().c_str());
    std::printf("  demo promoter: account demo_promoter, password fieldlark123\n");
    if (simulator.backend())
        std::printf("  fieldlark-backend (in-process): control port http://127.0.0.1:%u/control/health\n",
            simulator.backendEndpoints().ports.control);
    std::printf("  device directory: %s\n",
        (options.deviceDirectory.empty() ? sim::Simulator::defaultDeviceDirectory() : options.deviceDirectory).c_str());
    std::printf("Press Ctrl-C to stop.\n");
    std::fflush(stdout);

    std::thread signals([&simulator, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        simulator.stop();
    });
    simulator.run();
    std::printf("fieldlark: stopping\n");
    // The signal thread waits for a signal only; after a stop from elsewhere, send it one.
    pthread_kill(signals.native_handle(), SIGTERM);
    signals.join();
    return 0;
}
