#include "natter/NTApi.h"

#include <map>
#include <mutex>

#include "natter/BaseResp.h"
#include "natter/NTApiDelegate.h"
#include "natter/NTRequestLimits.h"
#include "natter/SendMessageToNTReq.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSStringSearch.h"
#include "platform/phone/UIApplication.h"

namespace {

// The registration, the sent requests and the call observer belong to the application that made
// them, so they live in its process and go when the process ends.
struct NTApiFacadeState {
    std::mutex mutex;
    std::optional<std::string> appID;
    std::optional<std::string> appDescription;
    std::vector<NTSentRequest> sent;
    std::function<void(std::string_view)> observer;
};

std::shared_ptr<NTApiFacadeState> state()
{
    return platform::ApplicationContext::current()->shared<NTApiFacadeState>(
        [] { return std::make_shared<NTApiFacadeState>(); });
}

// The observer is called outside the lock, so it may read the library's state.
void record(const std::string& call)
{
    const auto s = state();
    std::function<void(std::string_view)> observer;
    {
        std::lock_guard lock(s->mutex);
        observer = s->observer;
    }
    if (observer)
        observer(call);
}

std::map<std::string, std::string> queryParameters(const std::optional<std::string>& query)
{
    std::map<std::string, std::string> parameters;
    if (!query)
        return parameters;
    for (const auto& pair : platform::NSString::componentsSeparatedByString(*query, "&")) {
        const auto equals = pair.find('=');
        if (equals == std::string::npos)
            continue;
        const auto value = platform::NSString::stringByRemovingPercentEncoding(pair.substr(equals + 1));
        parameters[pair.substr(0, equals)] = value.value_or(pair.substr(equals + 1));
    }
    return parameters;
}

// The auth return: no "code" is a failure (-1), "authdeny" a refusal (-4), any other code a success.
bool handleAuthOpenUrl(const platform::NSURL& url, const std::string& appID, NTApiDelegate& delegate)
{
    if (!platform::NSString::hasPrefix(url.absoluteString(), appID + "://oauth"))
        return false;
    const auto parameters = queryParameters(url.query());
    auto resp = BaseResp::create();
    const auto code = parameters.find("code");
    if (code == parameters.end())
        resp->setErrCode(-1);
    else if (code->second == "authdeny")
        resp->setErrCode(-4);
    else
        resp->setErrCode(0);
    if (const auto reason = parameters.find("reason"); reason != parameters.end())
        resp->setErrStr(reason->second);
    delegate.onResp(resp);
    return true;
}

} // namespace

bool NTApi::registerAppWithDescription(const std::optional<std::string>& appid,
    const std::optional<std::string>& appdesc)
{
    record("registerApp:withDescription: " + appid.value_or("(null)"));
    if (!appid || appid->empty())
        return false;
    const auto s = state();
    std::lock_guard lock(s->mutex);
    s->appID = appid;
    s->appDescription = appdesc;
    return true;
}

bool NTApi::handleOpenURL(const std::shared_ptr<platform::NSURL>& url, const std::shared_ptr<NTApiDelegate>& delegate)
{
    record("handleOpenURL:delegate: " + (url ? url->absoluteString() : std::string("(null)")));
    const auto registered = appID();
    if (!url || !delegate || !registered)
        return false;
    return handleAuthOpenUrl(*url, *registered, *delegate);
}

bool NTApi::sendReq(const std::shared_ptr<BaseReq>& req)
{
    const auto message = std::dynamic_pointer_cast<SendMessageToNTReq>(req);
    const auto registered = appID();
    bool answer = false;
    if (message && NTRequestLimits::passes(*message) && registered) {
        const auto application = platform::UIApplication::sharedApplication();
        const auto url = platform::NSURL::URLWithString("natter://app/" + *registered + "/sendreq/?");
        answer = application && url && application->openURL(url);
    }
    record(std::string("sendReq: ") + (answer ? "YES" : "NO"));
    if (req) {
        const auto s = state();
        std::lock_guard lock(s->mutex);
        s->sent.push_back({ req, answer });
    }
    return answer;
}

std::vector<NTSentRequest> NTApi::sentRequestsForTesting()
{
    const auto s = state();
    std::lock_guard lock(s->mutex);
    return s->sent;
}

std::optional<std::string> NTApi::appID()
{
    const auto s = state();
    std::lock_guard lock(s->mutex);
    return s->appID;
}

std::optional<std::string> NTApi::appDescription()
{
    const auto s = state();
    std::lock_guard lock(s->mutex);
    return s->appDescription;
}

void NTApi::setCallObserverForTesting(std::function<void(std::string_view call)> observer)
{
    const auto s = state();
    std::lock_guard lock(s->mutex);
    s->observer = std::move(observer);
}
