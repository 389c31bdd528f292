// fieldlark-backend: the retailer's services on loopback, as a program.
//
//   fieldlark-backend [--data-dir DIR] [--seed demo|none] [--delivery-port N] [--gateway-port N]
//                     [--field-tools-port N] [--update-port N] [--update-tls-port N]
//                     [--push-port N] [--control-port N] [--account-port N]
//                     [--account-tls-port N] [--monitor-port N] [--retailer-pages-port N]
//                     [--analytics-strategy-port N] [--analytics-data-port N]
//                     [--natter-stats-port N] [--natter-open-tls-port N]
//                     [--push-idle-timeout SECONDS]
//
// Prints where each service listens and runs until SIGINT or SIGTERM. Without --data-dir the state
// lives in the user's data directory ($XDG_DATA_HOME/fieldlark/backend, or
// ~/.local/share/fieldlark/backend), so the demo data survives restarts.

#include "backend/core/BackendServer.h"
#include "backend/core/FormDecoding.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <pthread.h>
#include <string>

namespace {

// Prints to stderr. main calls it for --help, exiting with 0, and for every usage error, exiting
// with 2.
void usage()
{
    std::fprintf(stderr,
        "usage: fieldlark-backend [--data-dir DIR] [--seed demo|none]\n"
        "       [--delivery-port N] [--gateway-port N] [--field-tools-port N]\n"
        "       [--update-port N] [--update-tls-port N] [--push-port N] [--control-port N]\n"
        "       [--account-port N] [--account-tls-port N] [--monitor-port N]\n"
        "       [--retailer-pages-port N] [--analytics-strategy-port N]\n"
        "       [--analytics-data-port N] [--kw-open-port N] [--kw-open-tls-port N]\n"
        "       [--natter-stats-port N] [--natter-open-tls-port N]\n"
        "       [--push-idle-timeout SECONDS]\n"
        "A port of 0 picks a free one. Defaults: delivery 18080, gateway 18081, field tools\n"
        "18082, update 18083, update TLS 18443, push 2000, control 18090, account 18084,\n"
        "account TLS 18444, monitor 18085, retailer pages 18086, analytics strategy 18087,\n"
        "analytics data 18088, Natter statistics 18089, KW open 18091, KW open TLS 18445,\n"
        "Natter open platform TLS 18446. The data directory defaults to\n"
        "$XDG_DATA_HOME/fieldlark/backend (or ~/.local/share/fieldlark/backend).\n");
}

// The user's data directory for the back-end's state; empty when neither variable names one.
std::filesystem::path defaultDataDirectory()
{
    // XDG_DATA_HOME is used only when it is set, non-empty and absolute; a relative value falls
    // through to HOME.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute())
        return std::filesystem::path(xdg) / "fieldlark" / "backend";
    const char* home = std::getenv("HOME");
    if (home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "fieldlark" / "backend";
    // An empty path makes main refuse to start, because no directory could be derived.
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    // These defaults match the ones printed by usage. Each flag overwrites only the one field it
    // names.
    backend::BackendServer::Options options;
    options.deliveryPort = 18080;
    options.gatewayPort = 18081;
    options.fieldToolsPort = 18082;
    options.updatePort = 18083;
    options.updateTlsPort = 18443;
    options.pushPort = 2000;
    options.controlPort = 18090;
    options.accountPort = 18084;
    options.accountTlsPort = 18444;
    options.monitorPort = 18085;
    options.retailerPagesPort = 18086;
    options.analyticsStrategyPort = 18087;
    options.analyticsDataPort = 18088;
    options.kwOpenPort = 18091;
    options.kwOpenTlsPort = 18445;
    options.natterStatsPort = 18089;
    options.natterOpenTlsPort = 18446;
    // Each port flag maps to the Options field it sets, so a single branch of the loop below
    // parses all of them.
    const std::map<std::string, uint16_t*> portFlags = { { "--delivery-port", &options.deliveryPort },
        { "--gateway-port", &options.gatewayPort }, { "--field-tools-port", &options.fieldToolsPort },
        { "--update-port", &options.updatePort }, { "--update-tls-port", &options.updateTlsPort },
        { "--push-port", &options.pushPort }, { "--control-port", &options.controlPort },
        { "--account-port", &options.accountPort }, { "--account-tls-port", &options.accountTlsPort },
        { "--monitor-port", &options.monitorPort }, { "--retailer-pages-port", &options.retailerPagesPort },
        { "--analytics-strategy-port", &options.analyticsStrategyPort },
        { "--analytics-data-port", &options.analyticsDataPort }, { "--kw-open-port", &options.kwOpenPort },
        { "--kw-open-tls-port", &options.kwOpenTlsPort }, { "--natter-stats-port", &options.natterStatsPort },
        { "--natter-open-tls-port", &options.natterOpenTlsPort } };

    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // --help or -h in a flag position ends parsing at once with exit 0, even after other
        // flags.
        if (flag == "--help" || flag == "-h") {
            usage();
            return 0;
        }
        // Every flag except --help takes a value, so any flag in the last position, known or not,
        // is a usage error.
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        // Consumes the value, so the loop's own increment moves on to the next flag.
        const std::string value = argv[++i];
        if (flag == "--data-dir") {
            options.dataDir = value;
        } else if (flag == "--seed") {
            if (value != "demo" && value != "none") {
                usage();
                return 2;
            }
            // Only "demo" or "none" is accepted, and "none" sets seedDemo to false.
            options.seedDemo = value == "demo";
        } else if (flag == "--push-idle-timeout") {
            const auto seconds = backend::FormDecoding::parseInteger(value);
            // Zero and negative timeouts are refused; the value is read as whole seconds.
            if (!seconds || *seconds <= 0) {
                usage();
                return 2;
            }
            options.pushIdleTimeout = std::chrono::seconds(*seconds);
        } else if (const auto it = portFlags.find(flag); it != portFlags.end()) {
            const auto port = backend::FormDecoding::parseInteger(value);
            // 0 is accepted and, as usage says, picks a free port. Values outside 0–65535 are
            // refused before the narrowing cast to uint16_t.
            if (!port || *port < 0 || *port > 65535) {
                usage();
                return 2;
            }
            *it->second = static_cast<uint16_t>(*port);
        } else {
            usage();
            return 2;
        }
    }
    // An explicit --data-dir takes precedence; only when none was given does the directory come
    // from the environment.
    if (options.dataDir.empty())
        options.dataDir = defaultDataDirectory();
    // With no flag and neither variable usable, the program prints why and exits with 2 before any
    // signal setup or server start.
    if (options.dataDir.empty()) {
        std::fprintf(stderr, "fieldlark-backend: no data directory: set HOME or pass --data-dir\n");
        return 2;
    }

    // Block the stop signals before any thread starts, so every thread inherits the mask and
    // only `sigwait` below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Ignoring SIGPIPE makes a write to a closed socket fail with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    backend::BackendServer server(options);
    // start returns an error object on failure; its message is printed and main exits with 1.
    if (auto error = server.start()) {
        std::fprintf(stderr, "fieldlark-backend: %s\n", error->message.c_str());
        return 1;
    }
    // Prints the ports the server reports rather than the requested values held in options.
    const auto ports = server.ports();
    std::printf("fieldlark-backend: data in %s\n", server.dataDir().c_str());
    std::printf("delivery    http://127.0.0.1:%u/pzt/\n", ports.delivery);
    std::printf("gateway     http://127.0.0.1:%u/mvc/rpxHttpGWP\n", ports.gateway);
    std::printf("field tools http://127.0.0.1:%u/feedback/submit\n", ports.fieldTools);
    std::printf("update      http://127.0.0.1:%u/download/updateClient\n", ports.update);
    std::printf("update TLS  https://127.0.0.1:%u/getPlist/com.test.fieldlarkmgr.action\n", ports.updateTls);
    std::printf("push        127.0.0.1:%u\n", ports.push);
    std::printf("control     http://127.0.0.1:%u/control/health\n", ports.control);
    std::printf("account     http://127.0.0.1:%u/applogin_v2\n", ports.account);
    std::printf("account TLS https://127.0.0.1:%u/applogin_v2\n", ports.accountTls);
    std::printf("monitor     http://127.0.0.1:%u/login_report\n", ports.monitor);
    std::printf("pages       http://127.0.0.1:%u/mobile/jump\n", ports.retailerPages);
    std::printf("analytics   http://127.0.0.1:%u/m/log/v1 (strategy), http://127.0.0.1:%u/m/log/v1 (data)\n",
        ports.analyticsStrategy, ports.analyticsData);
    std::printf("kw open    http://127.0.0.1:%u/ https://127.0.0.1:%u/\n", ports.kwOpen, ports.kwOpenTls);
    std::printf("natter stat http://127.0.0.1:%u/mstat/report\n", ports.natterStats);
    std::printf("natter open https://127.0.0.1:%u/connect/mobilecheck\n", ports.natterOpenTls);
    std::printf("CA file     %s\n", server.caFile().c_str());
    std::printf("ready\n");
    // stdout may be a fully buffered pipe. The flush makes every line up to "ready" visible before
    // the process blocks in sigwait.
    std::fflush(stdout);

    int received = 0;
    // The main thread waits here for the rest of the run; received records which of the two
    // signals arrived.
    sigwait(&stopSignals, &received);
    // Only SIGINT and SIGTERM are in the set, so any signal other than SIGINT is reported as
    // SIGTERM.
    std::printf("fieldlark-backend: stopping (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
    // The server is stopped only after the wait returns, and then main exits with 0.
    server.stop();
    return 0;
}
