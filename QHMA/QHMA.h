#pragma once

// The analytics library's facade, as the application configures it at launch: the bundle's
// version and build, the debug switch, the analytics key that starts the library's visit record,
// the platform and the channel. Every setting is kept for the library's common parameters.
//
// FIXME: the event records, their store, the upload strategy and the batch upload are not here
// yet; the facade keeps its settings and the calls it was sent so the application's start-up can
// be checked, and grows into the full library with its own design.
//
// Class operations only; main thread.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QHMA {
public:
    QHMA() = delete;

    struct Settings {
        std::optional<std::string> appVersionBundle;
        bool debugMode = false;
        std::optional<std::string> appID;
        std::optional<std::string> appOsPlant;
        std::optional<std::string> appChannel;
        std::optional<std::string> appVersionBuild;
    };

    // +[QHMA setAppVersionBundle:]
    static void setAppVersionBundle(const std::optional<std::string>& version);
    // +[QHMA setDebugMode:]
    static void setDebugMode(bool debugMode);
    // +[QHMA startAppID:] — the analytics key becomes the project id and the visit record starts.
    static void startAppID(const std::optional<std::string>& appID);
    // +[QHMA setAppOsPlant:]
    static void setAppOsPlant(const std::optional<std::string>& platform);
    // +[QHMA setAppChannel:]
    static void setAppChannel(const std::optional<std::string>& channel);
    // +[QHMA setAppVersionBuild:]
    static void setAppVersionBuild(const std::optional<std::string>& build);

    static Settings settings();
    // How many times the visit record was started.
    static int startCount();

    // Every operation above, by selector name, in the order it was sent.
    static std::vector<std::string> callsForTesting();
    // Also told each selector as it is sent, so a test can see the order across libraries.
    static void setCallObserverForTesting(std::function<void(std::string_view call)> observer);
    static void resetForTesting();
};
