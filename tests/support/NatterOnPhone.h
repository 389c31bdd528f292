#pragma once

// Natter on a test's phone, installed through its install record as the simulator installs it,
// and a person's hands on Natter's screen: the texts it shows and taps on its buttons, each run
// with Natter's process current as its own code runs.
//
//   NatterOnPhone natter(*phone);
//   ASSERT_TRUE(runUntil([&] { return natter.showsText("分享到动态圈"); }));
//   ASSERT_TRUE(natter.tap("发送"));

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "counterparts/natter/NatterApplication.h"
#include "tests/support/ApplicationHands.h"

class NatterOnPhone : public ApplicationHands {
public:
    explicit NatterOnPhone(platform::SimulatedPhone& phone)
        : ApplicationHands(phone, counterparts::NatterBundleIdentifier)
        , phone_(phone)
        , record_(counterparts::natterCounterpart())
    {
        EXPECT_TRUE(record_.install(phone_).hasValue());
    }

    const counterparts::Counterpart& record() const { return record_; }
    nlohmann::json describe() const
    {
        return record_.describe(phone_.isApplicationInstalled(counterparts::NatterBundleIdentifier));
    }

private:
    platform::SimulatedPhone& phone_;
    counterparts::Counterpart record_;
};
