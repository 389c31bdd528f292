/*
 * Implements the KW接口 rows that call the facade's open-API operations. Each row builds its fixed
 * parameters, makes one call on `calls.oauth`, and turns the call's boolean into the row's text
 * through `demoYesNo`. A row answers "NO" whenever no facade is set. The generic request is
 * different: it hands a shared answer object to the request, and that object later puts the
 * response on the "结果" screen through `calls.showResult`. The cancel and session rows send nothing
 * and read the facade's state back directly.
 */
#include "sim/KWDemoOpenApiRows.h"

#include "sim/DemoList.h"

#include <functional>
#include <memory>
#include <vector>

#include "platform/device/PNGImageCodec.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/net/NSURL.h"
#include "src/ZodoruzOpenApi_IOS/Common/APIResponse.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCAPIRequest.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

namespace sim {

namespace {

// Runs `call` only when a facade exists, so every row routed through here answers "NO" instead of
// dereferencing an empty pointer. `call` must return a value that `demoYesNo` accepts.
template <class Call>
std::string withFacade(const KWDemoCalls& calls, Call call)
{
    return calls.oauth ? demoYesNo(call(*calls.oauth)) : "NO";
}

std::string demoPicture()
{
    // The bitmap is a plain 64×64 image filled with one RGBA colour, encoded as PNG. The upload
    // row sends these bytes.
    platform::Bitmap bitmap(64, 64, { 86, 171, 47, 255 });
    auto encoded = platform::PNGImageCodec::encode(bitmap);
    // If encoding fails, the picture is an empty string, and the upload still goes out with zero
    // picture bytes.
    return encoded.hasValue() ? encoded.value() : std::string();
}

// Receives the generic request's answer for the "结果" screen. A request holds its callback
// weakly, so the application's process keeps this one.
class KWDemoGenericAnswer : public TCAPIRequestCallback {
public:
    void cgiRequestDidResponse(TCAPIRequest&, const std::shared_ptr<APIResponse>& response) override
    {
        // Nothing is shown when the screen callback was never set or the response is null.
        if (!show || !response)
            return;
        show("通用请求",
            { "retCode " + std::to_string(response->retCode),
                "detailRetCode " + std::to_string(response->detailRetCode),
                "errorMsg " + response->errorMsg.value_or("(null)"),
                response->jsonResponse.is_null() ? std::string("(null)") : response->jsonResponse.dump() });
    }

    // Every generic-request tap assigns this again, so the `showResult` of the most recent tap is
    // the one a response uses.
    std::function<void(const std::string&, const std::vector<std::string>&)> show;
};

} // namespace

std::string kwDemoUserInfo(const KWDemoCalls& calls)
{
    return withFacade(calls, [](ZodoruzOAuth& oauth) { return oauth.getUserInfo(); });
}

std::string kwDemoAlbums(const KWDemoCalls& calls)
{
    return withFacade(calls, [](ZodoruzOAuth& oauth) { return oauth.getListAlbum(); });
}

std::string kwDemoPhotos(const KWDemoCalls& calls)
{
    return withFacade(calls, [](ZodoruzOAuth& oauth) {
        nlohmann::json params = { { "albumid", "A10001-1" } };
        return oauth.getListPhotoWithParams(params);
    });
}

std::string kwDemoVip(const KWDemoCalls& calls)
{
    return withFacade(calls, [](ZodoruzOAuth& oauth) { return oauth.getVipInfo(); });
}

std::string kwDemoFriends(const KWDemoCalls& calls)
{
    return withFacade(calls, [](ZodoruzOAuth& oauth) {
        nlohmann::json params = { { "reqnum", "10" } };
        return oauth.getIntimateFriends(params);
    });
}

std::string kwDemoTopic(const KWDemoCalls& calls)
{
    return withFacade(calls, [](ZodoruzOAuth& oauth) {
        nlohmann::json params = { { "con", "KW接口 发来的说说" } };
        return oauth.addTopicWithParams(params);
    });
}

std::string kwDemoUploadPicture(const KWDemoCalls& calls)
{
    return withFacade(calls, [](ZodoruzOAuth& oauth) {
        const auto picture = demoPicture();
        // The PNG's bytes are copied into JSON binary data rather than passed as a string.
        nlohmann::json params = { { "photodesc", "KW接口 的照片" }, { "title", "kwdemo.png" },
            { "picture", nlohmann::json::binary(std::vector<std::uint8_t>(picture.begin(), picture.end())) } };
        return oauth.uploadPicWithParams(params);
    });
}

std::string kwDemoGenericRequest(const KWDemoCalls& calls)
{
    if (!calls.oauth)
        return "NO";
    // There is one answer object per application context. The first tap creates it, later taps
    // reuse the same instance, and the context keeps it alive after this function returns.
    auto answer = platform::ApplicationContext::current()->shared<KWDemoGenericAnswer>(
        [] { return std::make_shared<KWDemoGenericAnswer>(); });
    answer->show = calls.showResult;
    const auto request = calls.oauth->cgiRequestWithURL(platform::NSURL::URLWithString(
                                                            "https://kwopenapi.fieldlark.test/user/get_vip_rich_info"),
        "get", nlohmann::json::object(), answer);
    // YES only means a request object was created; its response arrives later through the answer
    // object.
    return demoYesNo(request != nullptr);
}

std::string kwDemoCancelAll(const KWDemoCalls& calls)
{
    if (!calls.oauth)
        return "NO";
    calls.oauth->cancelAllAPIRequest();
    // Shows the count of requests the facade still holds, read right after cancelling.
    return "待答 " + std::to_string(calls.oauth->apiRequestCount());
}

std::string kwDemoSessionState(const KWDemoCalls& calls)
{
    if (!calls.oauth)
        return "NO";
    // Shows the session and openid validity as YES/NO, then appends the locally stored token text
    // unchanged.
    return "会话 " + demoYesNo(calls.oauth->isSessionValid()) + " openid " + demoYesNo(calls.oauth->isOpenIdValid())
        + " token " + calls.oauth->localEncrytedToken();
}

} // namespace sim
