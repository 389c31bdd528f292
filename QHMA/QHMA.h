#pragma once

// The analytics library's facade, as the application configures it at launch: the bundle's
// version and build, the debug switch, the analytics key that starts the library's visit record,
// the platform and the channel. Every setting is kept for the library's common parameters.
//
// FIXME: the records' store, the upload strategy and the batch upload are not here yet; the
// facade keeps its settings, the records it was handed and the calls it was sent so the
// application's start-up and its screens can be checked, and grows into the full library with
// its own design.
//
// Class operations only; main thread. The settings, records, calls and observer are the current
// application's: each process starts with none of them.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

class QHMAClObject;
class QHMAPVObject;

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

    // +[QHMA sendPagePv:params:] and +[QHMA sendClick:params:] — return at once; the library keeps
    // a copy of the record's fields as they are at the call, so the caller may reset and reuse the
    // record straight away.
    static void sendPagePv(const std::shared_ptr<QHMAPVObject>& pv, const nlohmann::json& params);
    static void sendClick(const std::shared_ptr<QHMAClObject>& click, const nlohmann::json& params);

    static Settings settings();
    // Copies of the records handed over and not yet stored, in the order they came.
    static std::vector<std::shared_ptr<QHMAPVObject>> pendingPageViews();
    static std::vector<std::shared_ptr<QHMAClObject>> pendingClicks();
    // How many times the visit record was started.
    static int startCount();

    // Every operation above, by selector name, in the order it was sent.
    static std::vector<std::string> callsForTesting();
    // Also told each selector as it is sent, so a test can see the order across libraries.
    static void setCallObserverForTesting(std::function<void(std::string_view call)> observer);
};
