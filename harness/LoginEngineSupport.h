#pragma once

// What the engine tests share: a minimal command class (the command classes proper come later),
// a stand-in for the facade's develop switch, the request state a facade would set up, and a
// way to run one exchange to its end by driving the main run loop.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "harness/HangGuard.h"
#include "login/KPLoginSharedTLVInfo.h"
#include "login/codec/KPLoginCryptHelper.h"
#include "login/codec/KPLoginResponseInfo.h"
#include "login/codec/KPLoginTLVInfo.h"
#include "login/codec/tlv/KPLoginTLVEncoder.h"
#include "login/codec/tlv/KPLoginTLVPushOrder.h"
#include "login/services/KPLoginServiceBase.h"
#include "login/services/KPLoginServiceContext.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSError.h"

namespace LoginEngineSupport {

// A command that pushes its type's TLVs and nothing more.
class TestCommand : public KPLoginServiceBase {
public:
    static std::shared_ptr<TestCommand> create(std::shared_ptr<KPLoginSharedTLVInfo> tlvInfo, int32_t serviceType)
    {
        const KPLoginTLVPushOrder::Command* command = KPLoginTLVPushOrder::commandForServiceType(serviceType);
        const int16_t main = command ? command->mainCmd : 0;
        const int16_t sub = command ? command->subCmd : 0;
        return make<TestCommand>(std::move(tlvInfo), main, sub, serviceType);
    }

    void encodeTLVS(KPLoginTLVEncoder& encoder) override { KPLoginTLVPushOrder::pushTLVs(serviceType(), encoder); }

protected:
    using KPLoginServiceBase::KPLoginServiceBase;
};

class TestServiceContext : public KPLoginServiceContext {
public:
    explicit TestServiceContext(bool develop)
        : develop_(develop)
    {
    }
    bool isDevelop() const override { return develop_; }

private:
    bool develop_;
};

// The request state as the facade sets it up, logging in with `account` and the digest of
// `password`.
inline KPLoginTLVInfo facadeState(const std::string& account, const std::string& password, int32_t seq = 0x5EC0ADE)
{
    KPLoginTLVInfo info;
    info.setSeq(seq);
    info.setHeaderVersion(273);
    info.setAccount(account);
    info.setPassword(KPLoginCryptHelper::md5(password));
    info.setGuidVersion(2);
    info.setTerminalType(2);
    info.setOsVer(0x02010800);
    info.setGuid("0123456789ABCDEF0123456789ABCDEF");
    info.setDbBufVer(2);
    info.setAppID(123);
    info.setClientType("apple");
    info.setClientOSVersion("8.1.2");
    info.setAppClientVer("1.0.0");
    info.setScreen("640*1136");
    info.setAppName("FieldlarkManager");
    info.setNetworkType("WIFI");
    info.setArea("北京");
    info.setUuid("5f0c9a2e6d3b4c1a8e7f9b0d2c4a6e8f");
    info.setGetSig(3);
    info.setSdkVersion("1.3.0");
    return info;
}

// What one exchange handed to its blocks.
struct ExchangeOutcome {
    std::optional<KPLoginResponseInfo> response;
    std::optional<platform::NSError> error;
    int blockCalls = 0;
    bool finished = false;
};

// The blocks run on a worker; an empty task makes the main loop look at the outcome at once
// instead of at the end of its current time slice.
inline void wakeMainLoop()
{
    platform::RunLoop::main().post([] {});
}

// Starts the request at `url` with both blocks and drives the main loop until one has run.
inline ExchangeOutcome runExchange(const std::shared_ptr<KPLoginServiceBase>& request, const std::string& url,
    double timeoutSeconds = fieldlark::test::kHangGuardSeconds)
{
    struct Shared {
        std::mutex mutex;
        ExchangeOutcome outcome;
        std::atomic<bool> done { false };
    };
    auto shared = std::make_shared<Shared>();
    request->handleRequestWithUrl(
        url,
        [shared](const KPLoginResponseInfo& response) {
            std::lock_guard lock(shared->mutex);
            shared->outcome.response = response;
            ++shared->outcome.blockCalls;
            shared->done = true;
            wakeMainLoop();
        },
        [shared](const platform::NSError& error) {
            std::lock_guard lock(shared->mutex);
            shared->outcome.error = error;
            ++shared->outcome.blockCalls;
            shared->done = true;
            wakeMainLoop();
        });
    const bool finished = platform::RunLoop::main().runUntil([&] { return shared->done.load(); }, timeoutSeconds);
    std::lock_guard lock(shared->mutex);
    ExchangeOutcome outcome = shared->outcome;
    outcome.finished = finished;
    return outcome;
}

} // namespace LoginEngineSupport
