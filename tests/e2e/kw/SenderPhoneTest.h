#pragma once

// A test's own phone beside fieldlark-backend, for the KW and Orchard end-to-end tests: an
// application that records every address it is opened with (`answers`), installed under its
// bundle identifier and callback scheme, and KW and Orchard installed as the application's tests
// install them, reaching the back-end through the mapped host.
//
//   class MyTest : public fieldlark::test::SenderPhoneTest {
//   protected:
//       MyTest() : SenderPhoneTest("com.test.sender", "zodoruz1104000001", WithKW::No) { }
//   };

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "counterparts/mall/RecordingApplicationDelegate.h"
#include "harness/HangGuard.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/net/NetworkHostMap.h"
#include "platform/phone/SimulatedPhone.h"
#include "tests/backend/BackendFixture.h"
#include "tests/support/KWOnPhone.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {

class SenderPhoneTest : public backend::testing::BackendFixture {
protected:
    enum class WithKW { No, Yes };

    SenderPhoneTest(std::string senderIdentifier, std::string senderScheme, WithKW withKW)
        : senderIdentifier_(std::move(senderIdentifier))
        , senderScheme_(std::move(senderScheme))
        , withKW_(withKW)
    {
    }

    void SetUp() override
    {
        BackendFixture::SetUp();
        if (HasFatalFailure())
            return;
        platform::RunLoop::main().resetForTesting();
        mapKWAppHost(ports_.kwOpen);
        auto made = platform::SimulatedPhone::create(folder.path() / "device");
        ASSERT_TRUE(made.hasValue());
        phone = made.value();
        platform::PhoneApplication sender;
        sender.bundleIdentifier = senderIdentifier_;
        sender.urlSchemes = { senderScheme_ };
        sender.makeDelegate
            = [log = answers] { return std::make_shared<counterparts::RecordingApplicationDelegate>(log); };
        ASSERT_TRUE(phone->installApplication(sender).hasValue());
        if (withKW_ == WithKW::Yes)
            kw = std::make_unique<KWOnPhone>(*phone);
        orchard = std::make_unique<OrchardOnPhone>(*phone);
    }

    void TearDown() override
    {
        runUntil([] { return platform::NSOperationQueue::mainQueue()->operationCount() == 0; });
        kw.reset();
        orchard.reset();
        phone.reset();
        platform::ApplicationContext::setCurrent(nullptr);
        platform::RunLoop::main().resetForTesting();
        platform::NetworkHostMap::shared().unmapHost(counterparts::KWAppHost, 80);
        BackendFixture::TearDown();
    }

    TemporaryDirectory folder;
    std::shared_ptr<platform::SimulatedPhone> phone;
    std::shared_ptr<counterparts::ApplicationEventLog> answers = std::make_shared<counterparts::ApplicationEventLog>();
    // Null unless asked for.
    std::unique_ptr<KWOnPhone> kw;
    std::unique_ptr<OrchardOnPhone> orchard;

private:
    std::string senderIdentifier_;
    std::string senderScheme_;
    WithKW withKW_;
};

} // namespace fieldlark::test
