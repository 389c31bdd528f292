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

class TemporaryDirectory {
public:
    TemporaryDirectory()
    {
        static std::atomic<int> counter = 0;
        path_ = std::filesystem::temp_directory_path()
            / ("fieldlark-device-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TemporaryDirectory()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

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
