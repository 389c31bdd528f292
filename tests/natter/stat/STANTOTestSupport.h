#pragma once

// An application process for the statistics module without a phone: a device of its own (its
// network, OpenUDID and pasteboards), a bundle of the given version and a sandbox, current on the
// test's thread while it lives. Ending it drops the module's queued work and instances.

#include <gtest/gtest.h>

#include <memory>

#include "natter/NTEndpoints.h"
#include "natter/stat/STANTO.h"
#include "natter/stat/STANTODispatcher.h"
#include "natter/stat/STANTOStore.h"
#include "platform/device/Device.h"
#include "platform/device/NetworkMonitor.h"
#include "platform/device/NetworkState.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSBundle.h"
#include "platform/net/NetworkHostMap.h"
#include "tests/backend/BackendFixture.h"
#include "tests/support/TemporaryDirectory.h"

class STANTOProcess {
public:
    explicit STANTOProcess(const nlohmann::json& info
        = { { "CFBundleIdentifier", "com.test.fieldlarkmgr" }, { "CFBundleShortVersionString", "1.0.0" } })
    {
        auto device = platform::Device::create(folder_.path() / "device");
        EXPECT_TRUE(device.hasValue());
        device_ = device.value();
        platform::Device::setCurrent(device_);
        device_->network().setState(platform::NetworkState::wifi());
        start(info);
    }
    ~STANTOProcess()
    {
        stop();
        platform::Device::setCurrent(nullptr);
        platform::DeviceFacts::resetForTesting();
    }
    STANTOProcess(const STANTOProcess&) = delete;
    STANTOProcess& operator=(const STANTOProcess&) = delete;

    // Ends this process and starts the next one on the same sandbox (a relaunch).
    void relaunch(const nlohmann::json& info)
    {
        stop();
        start(info);
    }

    // Waits until the store's and the dispatcher's queues have run what was queued before.
    static void settle()
    {
        for (int round = 0; round < 3; ++round) {
            STANTOStore::getInstance()->queue()->sync([] {});
            STANTODispatcher::getInstance()->queue()->sync([] {});
        }
    }

    platform::Device& device() const { return *device_; }
    const std::shared_ptr<platform::ApplicationContext>& context() const { return context_; }
    std::filesystem::path documents() const { return folder_.path() / "sandbox" / "Documents"; }

private:
    void start(const nlohmann::json& info)
    {
        auto context
            = platform::ApplicationContext::create(folder_.path() / "sandbox", platform::NSBundle::create(info));
        EXPECT_TRUE(context.hasValue());
        context_ = context.value();
        scope_ = std::make_unique<platform::ApplicationContext::Scope>(context_);
    }
    void stop()
    {
        scope_.reset();
        if (context_)
            context_->end();
        context_.reset();
    }

    TemporaryDirectory folder_;
    std::shared_ptr<platform::Device> device_;
    std::shared_ptr<platform::ApplicationContext> context_;
    std::unique_ptr<platform::ApplicationContext::Scope> scope_;
};

// fieldlark-backend beside the process, its collector answering for the module's report host.
class STANTOBackendTest : public backend::testing::BackendFixture {
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        if (HasFatalFailure())
            return;
        platform::RunLoop::main().resetForTesting();
        platform::NetworkHostMap::shared().mapHost(NTEndpoints::statReportHost, 80, ports_.natterStats);
    }
    void TearDown() override
    {
        process.reset();
        platform::NetworkHostMap::shared().unmapHost(NTEndpoints::statReportHost, 80);
        BackendFixture::TearDown();
    }

    // Lets the module's report, store and upload queues run what they hold.
    static void settle()
    {
        for (int round = 0; round < 3; ++round) {
            if (const auto instance = STANTO::existingInstance())
                instance->getTaskQueue()->sync([] {});
            STANTOProcess::settle();
        }
    }

    std::unique_ptr<STANTOProcess> process;
};
