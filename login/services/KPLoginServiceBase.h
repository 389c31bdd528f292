#pragma once

// The base of every request of the login library: one short-lived object per exchange with the
// account service or the monitoring endpoint. It turns the facade's shared request state into a
// frame (31-byte header plus the command's TLVs), enciphers it under a key made for this request
// (the two report types travel in plain Base64), posts it, retries once over plain HTTP when an
// "https" address brought no data back, deciphers and decodes the answer, accepts it only when it
// echoes the request state's sequence number, reports the exchange to the monitoring endpoint,
// and hands the reply record or an error (KPLoginError.h) to the request's blocks.
//
// Threads: a request is made and started on the caller's thread (the main thread for facade
// operations). `handleRequestWithUrl` returns at once; the whole exchange, both blocks included,
// runs as one item on the global queue of default priority, whose worker the synchronous send
// blocks for up to 15 s per attempt. That item holds the request object, the address and the
// blocks until it ends, so the caller need keep nothing. The blocks run on that worker; moving
// outcomes to the main queue is the command classes' work.
//
// The command classes override `serviceWithService` (call the base, then `handleRequestWithUrl`
// with their own blocks) and `encodeTLVS` (push their TLV types), and are made through `make`:
//
//   class KPLoginService0x2x6 : public KPLoginServiceBase {
//   public:
//       static std::shared_ptr<KPLoginService0x2x6> create(...) { return make<KPLoginService0x2x6>(...); }
//       void serviceWithService(const std::shared_ptr<KPLoginServiceContext>& service) override;
//       void encodeTLVS(KPLoginTLVEncoder& encoder) override;
//   protected:
//       using KPLoginServiceBase::KPLoginServiceBase;
//   };
//
// A request started by a guarded facade operation holds the facade's busy flag
// (`holdRequestBlock`); the exchange clears it, with that request's owner mark, before either
// block runs, and a request that ends without running (or is dropped) clears it as it goes.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "login/KPLoginBusyFlag.h"
#include "login/codec/Forward.h"
#include "login/codec/KPLoginResponseInfo.h"
#include "platform/foundation/NSError.h"

class KPLoginServiceContext;
class KPLoginSharedTLVInfo;

namespace platform {
class NSURLRequest;
} // namespace platform

class KPLoginServiceBase : public std::enable_shared_from_this<KPLoginServiceBase> {
public:
    using ResponseBlock = std::function<void(const KPLoginResponseInfo& responseInfo)>;
    using ErrorBlock = std::function<void(const platform::NSError& error)>;

    // Keeps the four values; nothing else.
    static std::shared_ptr<KPLoginServiceBase> initWithTLVInfo(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo,
        int16_t cmd, int16_t subCmd, int32_t serviceType);

    virtual ~KPLoginServiceBase();
    KPLoginServiceBase(const KPLoginServiceBase&) = delete;
    KPLoginServiceBase& operator=(const KPLoginServiceBase&) = delete;

    // With a facade, takes the three endpoint addresses from its develop switch; with nothing,
    // leaves them as they are. Subclasses call it first.
    virtual void serviceWithService(const std::shared_ptr<KPLoginServiceContext>& service);
    // Runs the exchange on a global-queue worker and returns at once. Either block may be empty.
    void handleRequestWithUrl(std::string url, ResponseBlock onResponseBlock, ErrorBlock onErrorBlock);
    // Pushes the command's TLV types in order; the base pushes none.
    virtual void encodeTLVS(KPLoginTLVEncoder& encoder);

    // The complete frame: header, the command's TLVs, then the length and command pair patched in.
    // Encoded from a snapshot of the request state taken under its lock.
    KPLoginBytes requestData();
    // The HTTP request carrying the frame to `url`, or null when none can be built (an address
    // that is not a URL). For an enciphered type it draws a new key into `cryptKey`. The type
    // argument is not consulted: the object's own `serviceType` decides.
    std::shared_ptr<platform::NSURLRequest> getRequestFromRequestData(std::span<const uint8_t> data,
        const std::string& url, int32_t serviceType);
    // The reply record of deciphered answer bytes; nothing for absent or empty bytes, or for a
    // frame the decoder refuses.
    std::optional<KPLoginResponseInfo> responseInfoFromResponse(const std::optional<KPLoginBytes>& data) const;

    // The busy flag that this request's exchange clears, with the owner mark that set it.
    void holdRequestBlock(std::shared_ptr<KPLoginBusyFlag> flag, KPLoginBusyFlag::Owner owner);
    // Clears the held busy flag, once; harmless when none is held.
    void releaseRequestBlock();

    const std::shared_ptr<KPLoginSharedTLVInfo>& tlvInfo() const { return tlvInfo_; }
    int16_t mainCmd() const { return mainCmd_; }
    int16_t subCmd() const { return subCmd_; }
    int32_t serviceType() const { return serviceType_; }
    const std::string& loginURL() const { return loginURL_; }
    const std::string& loginReportURL() const { return loginReportURL_; }
    const std::string& onlineReportURL() const { return onlineReportURL_; }
    std::string cryptKey() const;
    void setCryptKey(std::string cryptKey);

    // Types 1 (login report) and 2 (online report) travel unenciphered.
    static bool isUnencipheredType(int32_t serviceType) { return serviceType == 1 || serviceType == 2; }

    static constexpr double kTimeoutSeconds = 15;
    static constexpr char kContentType[] = "application/x-www-form-urlencoded; charset=utf-8";
    static constexpr char kUserAgent[] = "iOS KPLoginSDK 1.3.0";
    // The reply code that a login report carries for an exchange that failed.
    static constexpr uint8_t kFailedReplyCode = 255;

protected:
    KPLoginServiceBase(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo, int16_t cmd, int16_t subCmd, int32_t serviceType);

    // Makes a request class whose constructor is protected, owned by a shared_ptr from the start
    // so that its exchange can hold it.
    template <class T, class... Args>
    static std::shared_ptr<T> make(Args&&... args)
    {
        struct Constructible final : T {
            explicit Constructible(Args&&... forwarded)
                : T(std::forward<Args>(forwarded)...)
            {
            }
        };
        return std::make_shared<Constructible>(std::forward<Args>(args)...);
    }

private:
    struct Transfer;

    void exchange(const std::string& url, const ResponseBlock& onResponseBlock, const ErrorBlock& onErrorBlock);
    std::shared_ptr<platform::NSURLRequest> buildRequest(const std::string& url);
    std::optional<KPLoginBytes> decipher(const std::string& body) const;
    // Sends the login report of this exchange with the values measured for it, whatever other
    // requests have written into the shared state since.
    void sendLoginReport(int32_t elapsedTime, uint8_t replyCode);

    std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo_;
    int16_t mainCmd_ = 0;
    int16_t subCmd_ = 0;
    int32_t serviceType_ = 0;
    std::string loginURL_;
    std::string loginReportURL_;
    std::string onlineReportURL_;
    mutable std::mutex cryptKeyMutex_;
    std::string cryptKey_;
    std::mutex requestBlockMutex_;
    std::shared_ptr<KPLoginBusyFlag> requestBlock_;
    KPLoginBusyFlag::Owner requestBlockOwner_ = 0;
};
