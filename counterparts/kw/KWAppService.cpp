/*
 * Sends one HTTP request to the KW open platform host and hands the caller either a decoded JSON
 * object or a problem text. The target is appended to the host to form the address, and a body
 * turns the request into a JSON POST. The reply arrives on the main queue. Transport failures,
 * non-2xx statuses and bodies that are not JSON objects all become a problem, which prefers a
 * string "error" field from the reply when there is one.
 */
#include "counterparts/kw/KWAppService.h"

#include "counterparts/kw/KWApplication.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLConnection.h"

namespace counterparts::kw {

namespace {

constexpr double requestTimeoutSeconds = 20;

} // namespace

void callKWApp(const std::string& target, const std::optional<nlohmann::json>& body, KWAppAnswer answer)
{
    const auto url = platform::NSURL::URLWithString(std::string("http://") + KWAppHost + target);
    if (!url) {
        answer(std::nullopt, "地址无效");
        return;
    }
    auto request = platform::NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(url,
        platform::NSURLRequestReloadIgnoringLocalCacheData, requestTimeoutSeconds);
    if (body) {
        request->setHTTPMethod("POST");
        request->setValue("application/json", "Content-Type");
        // The replace handler substitutes invalid UTF-8 in strings instead of throwing while the
        // body is serialised.
        request->setHTTPBody(body->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
    platform::NSURLConnection::sendAsynchronousRequest(request, platform::NSOperationQueue::mainQueue(),
        [answer = std::move(answer)](std::shared_ptr<platform::NSHTTPURLResponse> response,
            std::optional<std::string> data, std::optional<platform::NSError> error) {
            if (error || !response) {
                answer(std::nullopt, "网络不可用");
                return;
            }
            // Exceptions are off, so empty or malformed data yields a discarded value instead of
            // throwing.
            auto decoded = nlohmann::json::parse(data.value_or(""), nullptr, false);
            // A 404 with {"error":"x"} answers "x"; a 500 with an HTML body, or a 200 carrying a
            // JSON array, answers "服务器错误" plus the status code.
            if (response->statusCode() / 100 != 2 || decoded.is_discarded() || !decoded.is_object()) {
                const auto reason = decoded.is_object() && decoded.contains("error") && decoded["error"].is_string()
                    ? decoded["error"].get<std::string>()
                    : "服务器错误 " + std::to_string(response->statusCode());
                answer(std::nullopt, reason);
                return;
            }
            // On success the problem text is empty.
            answer(std::move(decoded), "");
        });
}

} // namespace counterparts::kw
