/*
 * Carries requests in from the Orchard and KW applications and a refusal back to Orchard.
 * handleOpenURL decodes a channel URL, ignores responses and offers a request to the delegate; a
 * declined request becomes a response with code -1 sent through sendRespMessageToZodoruzApp. That
 * sender runs its checks in a fixed order (origin, installed, channel, message, size), so the
 * first failing check sets the result code. The installation and support checks only ask whether a
 * probe scheme can be opened.
 */
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiInterface.h"

#include <algorithm>

#include "platform/net/NSURL.h"
#include "src/KWApi/KWOpenApiUtility.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiReq.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiResp.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzApiUtil.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzMessagePack.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzMessageParse.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzApi/ZodoruzUrlDecoder.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzSessionDelegate.h"

namespace {

// Whether the delegate has `onZodoruzReq:`. A session delegate names the operations it has; any
// other channel delegate exists to answer requests.
bool answersRequests(ZodoruzApiInterfaceDelegate& delegate)
{
    if (const auto* session = dynamic_cast<const ZodoruzSessionDelegate*>(&delegate))
        return session->respondsToSelector("onZodoruzReq:");
    return true;
}

bool canOpenScheme(const std::string& scheme)
{
    return KWOpenApiUtility::canOpenURL(platform::NSURL::URLWithString(scheme + "://"));
}

} // namespace

bool ZodoruzApiInterface::handleOpenURL(const std::shared_ptr<platform::NSURL>& url,
    const std::weak_ptr<ZodoruzApiInterfaceDelegate>& delegate)
{
    const auto object = ZodoruzMessageParse::parseZodoruzMessage(url);
    if (!object)
        return false;
    // A decoded response returns NO without reaching the delegate; an object that is neither
    // request nor response returns YES with nothing done.
    if (std::dynamic_pointer_cast<ZodoruzApiResp>(object))
        return false;
    const auto request = std::dynamic_pointer_cast<ZodoruzApiReq>(object);
    if (!request)
        return true;
    const auto receiver = delegate.lock();
    // An expired delegate, or one without the operation, means nothing is sent; the send's result
    // code is not checked.
    if (receiver && answersRequests(*receiver) && !receiver->onZodoruzReq(request)) {
        auto response = ZodoruzApiResp::respFromReq(request);
        response->nRetCode = -1;
        sendRespMessageToZodoruzApp(response);
    }
    return true;
}

bool ZodoruzApiInterface::canOpenURL(const std::shared_ptr<platform::NSURL>& url,
    const std::weak_ptr<ZodoruzApiInterfaceDelegate>&)
{
    const auto decoder = ZodoruzUrlDecoder::decoderWithUrl(url);
    // The URL must decode with a scheme and carry the channel host before the registered schemes
    // are looked up.
    if (!decoder || !decoder->scheme || decoder->host != zodoruzapi::kChannelHost)
        return false;
    const auto schemes = ZodoruzApiUtil::scheme(zodoruzapi::kChannelURLTypeName);
    // The scheme must be one the application lists under the channel's URL type; no list at all
    // means NO.
    if (!schemes || std::find(schemes->begin(), schemes->end(), *decoder->scheme) == schemes->end())
        return false;
    return decoder->path == zodoruzapi::kRequestPath || decoder->path == zodoruzapi::kResponsePath;
}

int ZodoruzApiInterface::sendRespMessageToZodoruzApp(const std::shared_ptr<ZodoruzApiResp>& response)
{
    if (!response)
        return -1;
    // A response whose request did not come from Orchard counts as sent (0), though nothing is
    // opened.
    if (!response->objReq || response->objReq->nPlatform() != zodoruzapi::kPlatformOrchard)
        return 0;
    if (!installIphoneOrchard())
        return 1;
    if (!iphoneOrchardSupportApi())
        return 2;
    if (!ZodoruzMessagePack::messageVaild(response))
        return 3;
    const auto data = ZodoruzMessagePack::dataWithZodoruzReqMessage(response);
    // An archive that fails to build or exceeds 10,485,760 bytes shares code 3 with a message that
    // fails its check.
    if (!data || data->size() > kMaxResponseArchiveBytes)
        return 3;
    const auto address = ZodoruzMessagePack::packZodoruzRespMessage(*data, zodoruzapi::kPlatformOrchard);
    const auto url = address ? platform::NSURL::URLWithString(*address) : nullptr;
    // A URL that fails to build, or an open that does not return 0, gives 4.
    return url && KWOpenApiUtility::openURL(url) == 0 ? 0 : 4;
}

bool ZodoruzApiInterface::installIphoneOrchard() { return canOpenScheme(zodoruzapi::kOrchardProbeScheme); }

bool ZodoruzApiInterface::iphoneOrchardSupportApi() { return canOpenScheme(zodoruzapi::kOrchardChannelScheme); }

bool ZodoruzApiInterface::isZodoruzAppInstall(int platform)
{
    if (platform == zodoruzapi::kPlatformKW)
        return canOpenScheme(zodoruzapi::kKWProbeScheme);
    if (platform == zodoruzapi::kPlatformOrchard)
        return canOpenScheme(zodoruzapi::kOrchardProbeScheme);
    return false;
}

bool ZodoruzApiInterface::isZodoruzAppSupportZodoruzApi(int platform)
{
    if (platform == zodoruzapi::kPlatformKW)
        return canOpenScheme(zodoruzapi::kKWChannelScheme);
    if (platform == zodoruzapi::kPlatformOrchard)
        return canOpenScheme(zodoruzapi::kOrchardChannelScheme);
    return false;
}

void ZodoruzApiInterface::openThirdApp(const std::optional<std::string>& appId)
{
    KWOpenApiUtility::openURL(platform::NSURL::URLWithString("zodoruz" + appId.value_or("(null)") + ".content://"));
}

int ZodoruzApiInterface::sendRespMessaageToThirdApp(const std::shared_ptr<ZodoruzApiResp>&,
    const std::optional<std::string>&)
{
    return 2;
}

std::optional<std::string> ZodoruzApiInterface::getZodoruzAppInstallUrl(int) { return std::nullopt; }

void ZodoruzApiInterface::registApp(const std::optional<std::string>&) { }
