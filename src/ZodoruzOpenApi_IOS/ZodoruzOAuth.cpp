#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

#include <mutex>

#include "platform/foundation/ApplicationContext.h"
#include "src/KWApi/KWCallObserver.h"

namespace {

// The registration and the call observer belong to the application that made them, so they live
// in its process and go when the process ends.
struct ZodoruzOAuthState {
    KWCallObserver calls;
    std::mutex mutex;
    std::optional<std::string> registeredAppId;
};

std::shared_ptr<ZodoruzOAuthState> oauthState()
{
    return platform::ApplicationContext::current()->shared<ZodoruzOAuthState>(
        [] { return std::make_shared<ZodoruzOAuthState>(); });
}

} // namespace

ZodoruzOAuth::ZodoruzOAuth(std::optional<std::string> appId, std::weak_ptr<ZodoruzSessionDelegate> delegate)
    : appId_(std::move(appId))
    , delegate_(std::move(delegate))
{
}

std::shared_ptr<ZodoruzOAuth> ZodoruzOAuth::initWithAppId(const std::optional<std::string>& appId,
    std::weak_ptr<ZodoruzSessionDelegate> delegate)
{
    std::shared_ptr<ZodoruzOAuth> oauth(new ZodoruzOAuth(appId, std::move(delegate)));
    const auto s = oauthState();
    {
        std::lock_guard lock(s->mutex);
        s->registeredAppId = appId;
    }
    s->calls.tell("initWithAppId:andDelegate: " + appId.value_or("(null)"));
    return oauth;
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
