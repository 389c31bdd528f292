#include "QHMA/QHMA.h"

#include <mutex>

#include "QHMA/QHMAClObject.h"
#include "QHMA/QHMAPVObject.h"
#include "platform/foundation/ApplicationContext.h"

namespace {

// Everything the facade keeps belongs to the application that set it, so it lives in the
// application's process and goes when the process ends.
struct QHMAFacadeState {
    std::mutex mutex;
    QHMA::Settings settings;
    int startCount = 0;
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<QHMAPVObject>> pageViews;
    std::vector<std::shared_ptr<QHMAClObject>> clicks;
    std::function<void(std::string_view)> observer;
};

std::shared_ptr<QHMAFacadeState> state()
{
    return platform::ApplicationContext::current()->shared<QHMAFacadeState>(
        [] { return std::make_shared<QHMAFacadeState>(); });
}

// Records the call and hands it to the observer outside the lock, so an observer may read the
// facade's settings.
template <class Change>
void record(std::string_view call, Change&& change)
{
    const auto s = state();
    std::function<void(std::string_view)> observer;
    {
        std::lock_guard lock(s->mutex);
        change(*s);
        s->calls.emplace_back(call);
        observer = s->observer;
    }
    if (observer)
        observer(call);
}

// The caller may reuse its record for the next report at once (the shared page-view and click
// records are reset at every fetch), so the library keeps the values the record held at the call.
std::shared_ptr<QHMAPVObject> pageViewSnapshot(const QHMAPVObject& pv)
{
    auto copy = QHMAPVObject::create();
    copy->pin = pv.pin;
    copy->currentPageUrl = pv.currentPageUrl;
    copy->previousPageUrl = pv.previousPageUrl;
    copy->loadTime = pv.loadTime;
    copy->uidCat = pv.uidCat;
    copy->currentPageParams = pv.currentPageParams;
    copy->referParam = pv.referParam;
    copy->lon = pv.lon;
    copy->lat = pv.lat;
    copy->skuID = pv.skuID;
    copy->ordID = pv.ordID;
    copy->shopID = pv.shopID;
    copy->preSession = pv.preSession;
    return copy;
}

std::shared_ptr<QHMAClObject> clickSnapshot(const QHMAClObject& click)
{
    auto copy = QHMAClObject::create();
    copy->pin = click.pin;
    copy->currentPageUrl = click.currentPageUrl;
    copy->currentPageParams = click.currentPageParams;
    copy->clstagDirectionUrl = click.clstagDirectionUrl;
    copy->clstagID = click.clstagID;
    copy->clstagParams = click.clstagParams;
    copy->skuID = click.skuID;
    copy->ordID = click.ordID;
    copy->shopID = click.shopID;
    return copy;
}

} // namespace

void QHMA::setAppVersionBundle(const std::optional<std::string>& version)
{
    record("setAppVersionBundle:", [&](QHMAFacadeState& s) { s.settings.appVersionBundle = version; });
}

void QHMA::setDebugMode(bool debugMode)
{
    record("setDebugMode:", [&](QHMAFacadeState& s) { s.settings.debugMode = debugMode; });
}

void QHMA::startAppID(const std::optional<std::string>& appID)
{
    record("startAppID:", [&](QHMAFacadeState& s) {
        s.settings.appID = appID;
        ++s.startCount;
    });
}

void QHMA::setAppOsPlant(const std::optional<std::string>& platform)
{
    record("setAppOsPlant:", [&](QHMAFacadeState& s) { s.settings.appOsPlant = platform; });
}

void QHMA::setAppChannel(const std::optional<std::string>& channel)
{
    record("setAppChannel:", [&](QHMAFacadeState& s) { s.settings.appChannel = channel; });
}

void QHMA::setAppVersionBuild(const std::optional<std::string>& build)
{
    record("setAppVersionBuild:", [&](QHMAFacadeState& s) { s.settings.appVersionBuild = build; });
}

void QHMA::sendPagePv(const std::shared_ptr<QHMAPVObject>& pv, const nlohmann::json& /*params*/)
{
    record("sendPagePv:params:", [&](QHMAFacadeState& s) {
        if (pv)
            s.pageViews.push_back(pageViewSnapshot(*pv));
    });
}

void QHMA::sendClick(const std::shared_ptr<QHMAClObject>& click, const nlohmann::json& /*params*/)
{
    record("sendClick:params:", [&](QHMAFacadeState& s) {
        if (click)
            s.clicks.push_back(clickSnapshot(*click));
    });
}

std::vector<std::shared_ptr<QHMAPVObject>> QHMA::pendingPageViews()
{
    const auto s = state();
    std::lock_guard lock(s->mutex);
    return s->pageViews;
}

std::vector<std::shared_ptr<QHMAClObject>> QHMA::pendingClicks()
{
    const auto s = state();
    std::lock_guard lock(s->mutex);
    return s->clicks;
}

QHMA::Settings QHMA::settings()
{
    const auto s = state();
    std::lock_guard lock(s->mutex);
    return s->settings;
}

int QHMA::startCount()
{
    const auto s = state();
    std::lock_guard lock(s->mutex);
    return s->startCount;
}

std::vector<std::string> QHMA::callsForTesting()
{
    const auto s = state();
    std::lock_guard lock(s->mutex);
    return s->calls;
}

void QHMA::setCallObserverForTesting(std::function<void(std::string_view call)> observer)
{
    const auto s = state();
    std::lock_guard lock(s->mutex);
    s->observer = std::move(observer);
}
