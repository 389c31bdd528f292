#include "login/services/KPLoginServiceBase.h"

#include <cmath>
#include <limits>
#include <utility>

#include "login/KPLoginEndpoints.h"
#include "login/KPLoginError.h"
#include "login/KPLoginSharedTLVInfo.h"
#include "login/codec/KPLoginBase64.h"
#include "login/codec/KPLoginRequestCryptor.h"
#include "login/codec/tlv/KPLoginTLVDecoder.h"
#include "login/codec/tlv/KPLoginTLVEncoder.h"
#include "login/services/KPLoginServiceContext.h"
#include "login/services/report/KPLoginService0x0x1.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLConnection.h"

namespace {

constexpr std::string_view kSecureScheme = "https";

// Milliseconds between two readings in seconds, truncated to 32 bits as the report carries them.
int32_t elapsedMilliseconds(double start, double end)
{
    const double ms = std::trunc(end * 1000 - start * 1000);
    if (!(ms >= 0))
        return 0;
    if (ms > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(ms);
}

} // namespace

// What one synchronous send brought back.
struct KPLoginServiceBase::Transfer {
    std::optional<std::string> data;
    std::optional<platform::NSError> error;

    bool broughtNoData() const { return !data || data->empty(); }

    static Transfer send(const std::shared_ptr<platform::NSURLRequest>& request)
    {
        Transfer transfer;
        std::shared_ptr<platform::NSHTTPURLResponse> response;
        transfer.data = platform::NSURLConnection::sendSynchronousRequest(request, &response, &transfer.error);
        return transfer;
    }
};

KPLoginServiceBase::KPLoginServiceBase(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo, int16_t cmd, int16_t subCmd,
    int32_t serviceType)
    : tlvInfo_(std::move(tlvInfo))
    , mainCmd_(cmd)
    , subCmd_(subCmd)
    , serviceType_(serviceType)
{
    // A request always encodes from some state; without the facade's it sends an empty one.
    if (!tlvInfo_)
        tlvInfo_ = KPLoginSharedTLVInfo::create();
}

KPLoginServiceBase::~KPLoginServiceBase()
{
    // A request that never reached its answer must not leave the facade busy for good.
    releaseRequestBlock();
}

std::shared_ptr<KPLoginServiceBase> KPLoginServiceBase::initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
    int16_t cmd, int16_t subCmd, int32_t serviceType)
{
    return make<KPLoginServiceBase>(std::move(tlvInfo), cmd, subCmd, serviceType);
}

void KPLoginServiceBase::serviceWithService(const std::shared_ptr<KPLoginServiceContext>& service)
{
    if (!service)
        return;
    const bool isDevelop = service->isDevelop();
    loginURL_ = KPLoginEndpoints::loginURL(isDevelop);
    loginReportURL_ = KPLoginEndpoints::loginReportURL(isDevelop);
    onlineReportURL_ = KPLoginEndpoints::onlineReportURL(isDevelop);
}

void KPLoginServiceBase::handleRequestWithUrl(std::string url, ResponseBlock onResponseBlock, ErrorBlock onErrorBlock)
{
    // The item keeps the request alive until its exchange has ended and its blocks have run.
    auto self = shared_from_this();
    const bool heard = onResponseBlock || onErrorBlock;
    auto item = [self = std::move(self), url = std::move(url), onResponseBlock = std::move(onResponseBlock),
                    onErrorBlock = std::move(onErrorBlock)] { self->exchange(url, onResponseBlock, onErrorBlock); };
    const auto queue = platform::DispatchQueue::globalQueue(platform::DispatchQueue::Priority::Default);
    if (heard) {
        queue->async(std::move(item));
        return;
    }
    // Nobody hears a report's outcome. Sent at the end of another exchange, it goes once that
    // exchange's response block has run, from the same worker, instead of costing that block the
    // wake of another worker first.
    queue->asyncAfterCurrentItem(std::move(item));
}

void KPLoginServiceBase::encodeTLVS(KPLoginTLVEncoder&) { }

KPLoginBytes KPLoginServiceBase::requestData()
{
    KPLoginTLVEncoder encoder(std::make_shared<KPLoginTLVInfo>(tlvInfo_->snapshot()));
    encoder.pushHeader();
    encodeTLVS(encoder);
    encoder.patchHeader(mainCmd_, subCmd_);
    return encoder.getData();
}

std::shared_ptr<platform::NSURLRequest> KPLoginServiceBase::getRequestFromRequestData(std::span<const uint8_t> data,
    const std::string& url, int32_t)
{
    std::shared_ptr<platform::NSURL> URL = platform::NSURL::URLWithString(url);
    if (!URL)
        return nullptr;
    std::string body;
    if (isUnencipheredType(serviceType_)) {
        body = KPLoginBase64::base64StringFromDataFlags(data, KPLoginBase64::kOneLine);
    } else {
        std::string key = KPLoginRequestCryptor::getRandomKey();
        setCryptKey(key);
        std::optional<std::string> enciphered = KPLoginRequestCryptor::encryptMsg(data, key);
        if (!enciphered)
            return nullptr;
        body = std::move(*enciphered);
    }
    auto request = platform::NSMutableURLRequest::requestWithURL(std::move(URL));
    request->setHTTPMethod("POST");
    request->setValue(std::string(kContentType), "Content-Type");
    request->setValue(std::to_string(body.size()), "Content-Length");
    request->setValue(std::string(kUserAgent), "User-Agent");
    request->setTimeoutInterval(kTimeoutSeconds);
    request->setHTTPBody(std::move(body));
    return request;
}

std::optional<KPLoginResponseInfo> KPLoginServiceBase::responseInfoFromResponse(
    const std::optional<KPLoginBytes>& data) const
{
    if (!data || data->empty())
        return std::nullopt;
    return KPLoginTLVDecoder(*data).getResponseInfo();
}

void KPLoginServiceBase::holdRequestBlock(std::shared_ptr<KPLoginBusyFlag> flag, KPLoginBusyFlag::Owner owner)
{
    std::lock_guard lock(requestBlockMutex_);
    requestBlock_ = std::move(flag);
    requestBlockOwner_ = owner;
}

void KPLoginServiceBase::releaseRequestBlock()
{
    std::shared_ptr<KPLoginBusyFlag> flag;
    KPLoginBusyFlag::Owner owner = 0;
    {
        std::lock_guard lock(requestBlockMutex_);
        flag = std::move(requestBlock_);
        owner = std::exchange(requestBlockOwner_, 0);
    }
    if (flag)
        flag->clear(owner);
}

std::string KPLoginServiceBase::cryptKey() const
{
    std::lock_guard lock(cryptKeyMutex_);
    return cryptKey_;
}

void KPLoginServiceBase::setCryptKey(std::string cryptKey)
{
    std::lock_guard lock(cryptKeyMutex_);
    cryptKey_ = std::move(cryptKey);
}

std::shared_ptr<platform::NSURLRequest> KPLoginServiceBase::buildRequest(const std::string& url)
{
    const KPLoginBytes message = requestData();
    return getRequestFromRequestData(message, url, serviceType_);
}

std::optional<KPLoginBytes> KPLoginServiceBase::decipher(const std::string& body) const
{
    if (isUnencipheredType(serviceType_))
        return KPLoginBase64::dataFromBase64StringFlags(body, KPLoginBase64::kOneLine);
    return KPLoginRequestCryptor::decryptMsg(body, cryptKey());
}

void KPLoginServiceBase::exchange(const std::string& url, const ResponseBlock& onResponseBlock,
    const ErrorBlock& onErrorBlock)
{
    auto failWithoutReport = [&](long code) {
        releaseRequestBlock();
        if (onErrorBlock)
            onErrorBlock(KPLoginError::errorWithCode(code));
    };

    std::shared_ptr<platform::NSURLRequest> request = buildRequest(url);
    if (!request)
        return failWithoutReport(KPLoginErrorRequestNotBuilt);

    // Durations are read on the monotonic clock: a device clock set back or forward during the
    // exchange must not make the reported time negative or huge.
    const platform::RunLoop& clock = platform::RunLoop::main();
    const double start = clock.monotonicNow();
    Transfer transfer = Transfer::send(request);

    // One retry over plain HTTP when a secure address brought nothing back, whether it failed or
    // answered with an empty body. The scheme test is case-sensitive by design: "HTTPS://" is
    // not retried, and neither is an address that is already "http".
    if (transfer.broughtNoData() && url.starts_with(kSecureScheme)) {
        const std::string retryURL = "http" + url.substr(kSecureScheme.size());
        request = buildRequest(retryURL);
        if (!request)
            return failWithoutReport(KPLoginErrorRequestNotBuilt);
        transfer = Transfer::send(request);
    }

    const int32_t elapsedTime = elapsedMilliseconds(start, clock.monotonicNow());
    tlvInfo_->update([&](KPLoginTLVInfo& info) { info.setElapsedTime(elapsedTime); });

    if (transfer.broughtNoData() || transfer.error) {
        releaseRequestBlock();
        if (onResponseBlock)
            sendLoginReport(elapsedTime, kFailedReplyCode);
        if (onErrorBlock)
            onErrorBlock(
                KPLoginError::errorWithCode(transfer.error ? KPLoginErrorTransferFailed : KPLoginErrorBadAnswer));
        return;
    }

    // The HTTP status is not examined: a valid answer is taken from any status.
    const std::optional<KPLoginResponseInfo> responseInfo = responseInfoFromResponse(decipher(*transfer.data));
    const int32_t seq = tlvInfo_->read([](const KPLoginTLVInfo& info) { return info.seq(); });
    releaseRequestBlock();
    if (responseInfo && responseInfo->seq() == seq) {
        if (!onResponseBlock)
            return;
        sendLoginReport(elapsedTime, responseInfo->status());
        onResponseBlock(*responseInfo);
        return;
    }
    if (onErrorBlock)
        onErrorBlock(KPLoginError::errorWithCode(KPLoginErrorBadAnswer));
    if (onResponseBlock)
        sendLoginReport(elapsedTime, kFailedReplyCode);
}

void KPLoginServiceBase::sendLoginReport(int32_t elapsedTime, uint8_t replyCode)
{
    KPLoginTLVInfo reported;
    tlvInfo_->update([&](KPLoginTLVInfo& info) {
        info.setReplyCode(replyCode);
        reported = info;
    });
    reported.setElapsedTime(elapsedTime);
    // The report encodes from its own copy, so a request that starts meanwhile cannot change the
    // values it carries; its own exchange then times itself in that copy, not in the facade's state.
    std::shared_ptr<KPLoginService0x0x1> report
        = KPLoginService0x0x1::initWithTLVInfo(KPLoginSharedTLVInfo::create(std::move(reported)), mainCmd_, subCmd_);
    KPLoginServiceBase& reportBase = *report;
    reportBase.loginReportURL_ = loginReportURL_;
    report->serviceWithService(nullptr);
}
