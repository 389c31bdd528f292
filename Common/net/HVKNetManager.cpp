/*
 * Runs one request on its own session manager, sending JSON headers plus the `pin` and `tgt`
 * stored in user defaults. It sends GET when the descriptor's method is 0 and POST otherwise, and
 * spins the display descriptor's indicator meanwhile. On success it decodes the body and calls
 * `finishBlock` only when `code` equals the text "1"; otherwise it fails with `errormsg` or the
 * network-error text. A transport failure logs the failing response body and fails with the
 * network-error text. Either way the session is invalidated and the indicator is stopped on the
 * main queue.
 */
#include "Common/net/HVKNetManager.h"

#include "Common/categories/YRSafeCategory.h"
#include "Common/net/HVKIndicatorView.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/libs/AFHTTPRequestSerializer.h"
#include "platform/libs/AFHTTPResponseSerializer.h"
#include "platform/libs/AFHTTPSessionManager.h"
#include "platform/uikit/UIAlertView.h"

namespace {

constexpr char kNetworkError[] = "网络错误！";

void fail(const std::shared_ptr<HVKNetShowSetup>& showSetup, const std::string& text)
{
    // The alert, with an empty title and one button, is shown only when the descriptor asks for
    // it.
    if (showSetup->ifNeedAlertError())
        platform::UIAlertView::create(std::string(), text, {}, std::string("确定"), {})->show();
    if (const auto& failBlock = showSetup->failBlock()) {
        // Deliberately the one fixed error whatever the text: the text reaches the user only
        // through the alert.
        failBlock(platform::NSError::errorWithDomain(HVKNetManager::errorDomain, -1,
            { { platform::NSLocalizedDescriptionKey, "服务器处理问题" } }));
    }
}

void endRequest(const std::shared_ptr<platform::AFHTTPSessionManager>& manager,
    const std::shared_ptr<HVKNetShowSetup>& showSetup)
{
    // Cancels any outstanding tasks and ends the session, which the blocks' captured copy of the
    // manager had kept alive.
    manager->invalidateSessionCancelingTasks(true);
    if (auto indicator = showSetup->indicator()) {
        // The indicator is captured strongly here, so it lives until the queued stop has run.
        platform::DispatchQueue::mainQueue()->async([indicator] { indicator->stopAnimating(); });
    }
}

} // namespace

std::shared_ptr<HVKNetManager> HVKNetManager::create() { return std::shared_ptr<HVKNetManager>(new HVKNetManager()); }

HVKNetManager::~HVKNetManager() { platform::NSLog("dealloc"); }

void HVKNetManager::startWithNetSetup(const std::shared_ptr<HVKRequestSetup>& netSetup,
    const std::shared_ptr<HVKNetShowSetup>& showSetup)
{
    // With either descriptor missing, nothing is sent and no block is called.
    if (!netSetup || !showSetup)
        return;
    auto manager = platform::AFHTTPSessionManager::manager();
    auto serializer = platform::AFHTTPRequestSerializer::serializer();
    const auto defaults = platform::NSUserDefaults::standardUserDefaults();
    serializer->setValue(std::string("Accept=application/json"), "Content-Type");
    serializer->setValue(std::string("application/json"), "ACCEPT");
    // Pin and tgt are read from user defaults at each request, so a new sign-in applies to the
    // next call.
    serializer->setValue(defaults->stringForKey("pin"), "pin");
    serializer->setValue(defaults->stringForKey("tgt"), "tgt");
    manager->setRequestSerializer(serializer);
    manager->setResponseSerializer(platform::AFHTTPResponseSerializer::serializer());

    const nlohmann::json parameters = netSetup->mergedParameters();
    const std::string address = netSetup->fullURL().value_or(std::string());

    if (auto indicator = showSetup->indicator())
        indicator->startAnimating();

    // Both blocks hold the session manager until the request has ended, when it is invalidated.
    auto success = [manager, showSetup](const auto&, const std::optional<std::string>& body) {
        const auto reply = body ? JSONValue(*body) : std::nullopt;
        // Compares against the JSON text "1": a reply whose code is the number 1, or "01", goes to
        // the failure branch.
        if (reply && YRSafeCategory::objectForKeySafe(*reply, "code") == nlohmann::json("1")) {
            if (const auto& finishBlock = showSetup->finishBlock())
                finishBlock(*reply);
        } else if (reply) {
            // A reply without a text `errormsg` falls back to the network-error text.
            fail(showSetup, YRSafeCategory::stringForKeySafe(*reply, "errormsg").value_or(kNetworkError));
        } else {
            fail(showSetup, kNetworkError);
        }
        endRequest(manager, showSetup);
    };
    auto failure = [manager, showSetup](const auto&, const platform::NSError& error) {
        // Unlike the success path, the session is ended before the failure is reported.
        endRequest(manager, showSetup);
        const auto body = YRSafeCategory::stringForKeySafe(error.userInfo(),
            platform::AFNetworkingOperationFailingURLResponseDataErrorKey);
        platform::NSLog("%@", body);
        fail(showSetup, kNetworkError);
    };
    // Method 0 means GET; any other value sends POST.
    if (netSetup->reqeustMethod() == 0)
        manager->GET(address, parameters, std::move(success), std::move(failure));
    else
        manager->POST(address, parameters, std::move(success), std::move(failure));
}

void HVKNetManager::batchRequestWithSetups(const std::vector<std::shared_ptr<HVKRequestSetup>>&,
    const std::function<void()>&, const std::function<void()>&)
{
}

std::optional<nlohmann::json> HVKNetManager::JSONValue(std::string_view text)
{
    // A body that does not decode gives nothing, which the success block treats as a network
    // error.
    auto decoded = platform::NSJSONSerialization::JSONObjectWithData(text);
    if (!decoded.hasValue())
        return std::nullopt;
    return std::move(decoded).value();
}
