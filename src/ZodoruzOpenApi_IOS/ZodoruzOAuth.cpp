#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

#include <mutex>

#include "src/KWApi/KWCallRecord.h"

namespace {

KWCallRecord& oauthCallRecord()
{
    static KWCallRecord record;
    return record;
}

struct Registration {
    std::mutex mutex;
    std::optional<std::string> appId;
};

Registration& registration()
{
    static Registration value;
    return value;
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
    {
        std::lock_guard lock(registration().mutex);
        registration().appId = appId;
    }
    oauthCallRecord().record("initWithAppId:andDelegate: " + appId.value_or("(null)"));
    return oauth;
}

std::optional<std::string> ZodoruzOAuth::registeredAppId()
{
    std::lock_guard lock(registration().mutex);
    return registration().appId;
}

std::vector<std::string> ZodoruzOAuth::callsForTesting()
{
    return oauthCallRecord().calls();
}

void ZodoruzOAuth::setCallObserverForTesting(std::function<void(std::string_view call)> observer)
{
    oauthCallRecord().setObserver(std::move(observer));
}

void ZodoruzOAuth::resetForTesting()
{
    oauthCallRecord().reset();
    std::lock_guard lock(registration().mutex);
    registration().appId.reset();
}
