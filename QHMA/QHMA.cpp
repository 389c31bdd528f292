#include "QHMA/QHMA.h"

#include <mutex>

#include "QHMA/QHMAClObject.h"
#include "QHMA/QHMAPVObject.h"

namespace {

struct FacadeState {
    std::mutex mutex;
    QHMA::Settings settings;
    int startCount = 0;
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<QHMAPVObject>> pageViews;
    std::vector<std::shared_ptr<QHMAClObject>> clicks;
    std::function<void(std::string_view)> observer;
};

FacadeState& state()
{
    static FacadeState facadeState;
    return facadeState;
}

// Records the call and hands it to the observer outside the lock, so an observer may read the
// facade's settings.
template <class Change>
void record(std::string_view call, Change&& change)
{
    auto& s = state();
    std::function<void(std::string_view)> observer;
    {
        std::lock_guard lock(s.mutex);
        change(s);
        s.calls.emplace_back(call);
        observer = s.observer;
    }
    if (observer)
        observer(call);
}

} // namespace

void QHMA::setAppVersionBundle(const std::optional<std::string>& version)
{
    record("setAppVersionBundle:", [&](FacadeState& s) { s.settings.appVersionBundle = version; });
}

void QHMA::setDebugMode(bool debugMode)
{
    record("setDebugMode:", [&](FacadeState& s) { s.settings.debugMode = debugMode; });
}

void QHMA::startAppID(const std::optional<std::string>& appID)
{
    record("startAppID:", [&](FacadeState& s) {
        s.settings.appID = appID;
        ++s.startCount;
    });
}

void QHMA::setAppOsPlant(const std::optional<std::string>& platform)
{
    record("setAppOsPlant:", [&](FacadeState& s) { s.settings.appOsPlant = platform; });
}

void QHMA::setAppChannel(const std::optional<std::string>& channel)
{
    record("setAppChannel:", [&](FacadeState& s) { s.settings.appChannel = channel; });
}

void QHMA::setAppVersionBuild(const std::optional<std::string>& build)
{
    record("setAppVersionBuild:", [&](FacadeState& s) { s.settings.appVersionBuild = build; });
}

void QHMA::sendPagePv(const std::shared_ptr<QHMAPVObject>& pv, const nlohmann::json& /*params*/)
{
    record("sendPagePv:params:", [&](FacadeState& s) {
        if (pv)
            s.pageViews.push_back(pv);
    });
}

void QHMA::sendClick(const std::shared_ptr<QHMAClObject>& click, const nlohmann::json& /*params*/)
{
    record("sendClick:params:", [&](FacadeState& s) {
        if (click)
            s.clicks.push_back(click);
    });
}

std::vector<std::shared_ptr<QHMAPVObject>> QHMA::pendingPageViews()
{
    std::lock_guard lock(state().mutex);
    return state().pageViews;
}

std::vector<std::shared_ptr<QHMAClObject>> QHMA::pendingClicks()
{
    std::lock_guard lock(state().mutex);
    return state().clicks;
}

QHMA::Settings QHMA::settings()
{
    std::lock_guard lock(state().mutex);
    return state().settings;
}

int QHMA::startCount()
{
    std::lock_guard lock(state().mutex);
    return state().startCount;
}

std::vector<std::string> QHMA::callsForTesting()
{
    std::lock_guard lock(state().mutex);
    return state().calls;
}

void QHMA::setCallObserverForTesting(std::function<void(std::string_view call)> observer)
{
    std::lock_guard lock(state().mutex);
    state().observer = std::move(observer);
}

void QHMA::resetForTesting()
{
    std::lock_guard lock(state().mutex);
    auto& s = state();
    s.settings = {};
    s.startCount = 0;
    s.calls.clear();
    s.pageViews.clear();
    s.clicks.clear();
    s.observer = nullptr;
}
