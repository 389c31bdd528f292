#pragma once

// Shared by the device tests: a fresh device directory per test, made the current device, and a
// main run loop on a virtual clock.

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/device/Device.h"
#include "platform/dispatch/RunLoop.h"
#include "tests/support/TemporaryDirectory.h"

class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::RunLoop::main().resetForTesting();
        device = platform::Device::create(folder.path() / "device").value();
        platform::Device::setCurrent(device);
    }
    void TearDown() override
    {
        platform::Device::setCurrent(nullptr);
        platform::RunLoop::main().resetForTesting();
    }

    // Another process's view of the same device directory.
    std::shared_ptr<platform::Device> secondProcessDevice() const
    {
        return platform::Device::create(device->directory()).value();
    }

    TemporaryDirectory folder;
    std::shared_ptr<platform::Device> device;
};
