#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

#include <atomic>
#include <mutex>

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"
#include "src/KWApi/KWApi.h"
#include "src/KWApi/KWCallObserver.h"
#include "src/KWApi/TXAppidConvert.h"
#include "src/ZodoruzOpenApi_IOS/Common/ConfigManager.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCAPIRequest.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCDataReport.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzSessionDelegate.h"

namespace {

// The registration, the call observer and the authorise state belong to the application that
// made them, so they live in its process and go when the process ends.
struct ZodoruzOAuthState {
    KWCallObserver calls;
    std::mutex mutex;
    std::optional<std::string> registeredAppId;
    std::atomic<int> authorizeState { 0 };
};

std::shared_ptr<ZodoruzOAuthState> oauthState()
{
    return platform::ApplicationContext::current()->shared<ZodoruzOAuthState>(
        [] { return std::make_shared<ZodoruzOAuthState>(); });
}

} // namespace

std::shared_ptr<ZodoruzOAuth> ZodoruzOAuth::initWithAppId(const std::optional<std::string>& appId,
    std::weak_ptr<ZodoruzSessionDelegate> delegate)
{
    std::shared_ptr<ZodoruzOAuth> oauth(new ZodoruzOAuth());
    const auto s = oauthState();
    {
        std::lock_guard lock(s->mutex);
        s->registeredAppId = appId;
    }
    s->calls.tell("initWithAppId:andDelegate: " + appId.value_or("(null)"));

    TXAppidConvert convert;
    if (!convert.InitWithAppId(appId))
        return oauth;
    oauth->appId_ = convert.GetConnectionAppId();
    oauth->delegate_ = std::move(delegate);
    oauth->redirectURI_ = TCOSDKEndpoints::kHomeHost;
    oauth->userGetUserInfo_ = true;
    // The share side learns the ids, and the plug-in record goes onto the registry board KW reads.
    KWApi::registerZURidovorAppId(convert.GetConnectionAppId());
    KWApi::registerPluginWithId(convert.GetMKWAppId());

    auto config = ConfigManager::GetInstance();
    config->setAppid(appId);
    config->requestConfig();
    config->requestSDKWebViewConfig();
    TCDataReport::staStart(appId);
    setAuthorizeState(0);
    platform::NSNotificationCenter::defaultCenter()->addObserver(
        oauth->weak_from_this(),
        [weak = oauth->weak_from_this()](const platform::NSNotification&) {
            if (auto self = weak.lock())
                self->appBecomeActive();
        },
        platform::UIApplicationDidBecomeActiveNotification);
    return oauth;
}

ZodoruzOAuth::~ZodoruzOAuth()
{
    platform::NSNotificationCenter::defaultCenter()->removeObserver(this);
    // Pending calls end with the facade: none of them may deliver to it afterwards.
    auto calls = std::move(apiRequests_);
    for (auto& [key, call] : calls) {
        call->setTarget({});
        call->setDelegate({});
        call->cancel();
    }
}

int ZodoruzOAuth::authorizeState() { return oauthState()->authorizeState.load(); }

void ZodoruzOAuth::setAuthorizeState(int state) { oauthState()->authorizeState.store(state); }

void ZodoruzOAuth::appBecomeActive()
{
    int waitingForKW = 1;
    oauthState()->authorizeState.compare_exchange_strong(waitingForKW, 0);
}

void ZodoruzOAuth::addAPIRequest(const std::shared_ptr<APIBase>& call)
{
    if (call)
        apiRequests_[std::to_string(call->seq())] = call;
}

std::shared_ptr<APIBase> ZodoruzOAuth::apiRequest(const std::string& key) const
{
    auto found = apiRequests_.find(key);
    return found == apiRequests_.end() ? nullptr : found->second;
}

void ZodoruzOAuth::cancelWithRequestKey(const std::optional<std::string>& key)
{
    if (!key)
        return;
    auto self = shared_from_this();
    if (auto call = apiRequest(*key)) {
        call->setTarget({});
        call->setDelegate({});
        call->cancel();
    }
    deleteAPIRequestBySeq(*key);
}

void ZodoruzOAuth::deleteAPIRequestBySeq(const std::string& key) { APIBase::removeFromTable(apiRequests_, key); }

bool ZodoruzOAuth::zodoruzNeedPerformIncrAuth(const std::vector<std::string>& permissions)
{
    if (permissions.empty())
        return true;
    auto delegate = delegate_.lock();
    if (!delegate || !delegate->answersIncrementalAuthorisation())
        return true;
    return delegate->zodoruzNeedPerformIncrAuth(*this, permissions);
}

std::optional<std::string> ZodoruzOAuth::registeredAppId()
{
    const auto s = oauthState();
    std::lock_guard lock(s->mutex);
    return s->registeredAppId;
}

void ZodoruzOAuth::setCallObserverForTesting(std::function<void(std::string_view call)> observer)
{
    oauthState()->calls.setObserver(std::move(observer));
}
