#pragma once

// A process of its own on a device of its own, for the Natter library's tests of the record, the
// transport and the facade: fresh pasteboards, the system version the test names (read by the
// process at its first use, as on the phone), and helpers that put a record on a board as Natter
// would leave it.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "natter/NTApiDelegate.h"
#include "platform/device/Device.h"
#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/UIPasteboard.h"
#include "platform/foundation/DeviceFacts.h"
#include "tests/support/FreshApplicationContext.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {

inline constexpr char kExchangeAppID[] = "nt5f3a9c0e1b7d2468";

// The system version is set before the process makes its first reading.
class NatterDevice {
public:
    explicit NatterDevice(const std::string& systemVersion = "8.1.2")
    {
        auto facts = platform::DeviceFacts::current();
        facts.systemVersion = systemVersion;
        platform::DeviceFacts::setCurrent(facts);
        auto device = platform::Device::create(folder_.path() / "device");
        EXPECT_TRUE(device.hasValue());
        if (device.hasValue())
            platform::Device::setCurrent(device.value());
        application_ = std::make_unique<FreshApplicationContext>();
    }
    ~NatterDevice()
    {
        application_.reset();
        platform::Device::setCurrent(nullptr);
        platform::DeviceFacts::resetForTesting();
    }
    NatterDevice(const NatterDevice&) = delete;
    NatterDevice& operator=(const NatterDevice&) = delete;

private:
    TemporaryDirectory folder_;
    std::unique_ptr<FreshApplicationContext> application_;
};

inline std::string exchangeBytes(const nlohmann::json& plist,
    platform::NSPropertyListFormat format = platform::NSPropertyListBinaryFormat_v1_0)
{
    auto bytes = platform::NSPropertyListSerialization::dataWithPropertyList(plist, format);
    EXPECT_TRUE(bytes.hasValue());
    return bytes.hasValue() ? bytes.value() : std::string();
}

inline void leaveOnGeneral(const std::string& bytes)
{
    platform::UIPasteboard::generalPasteboard()->setData(bytes, "content");
}

inline std::optional<std::string> generalContent()
{
    return platform::UIPasteboard::generalPasteboard()->dataForPasteboardType("content");
}

inline nlohmann::json exchangeData(const std::string& bytes)
{
    return nlohmann::json::binary(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// What the library hands the application.
class RecordingNTDelegate : public NTApiDelegate {
public:
    void onReq(const std::shared_ptr<BaseReq>& req) override { requests.push_back(req); }
    void onResp(const std::shared_ptr<BaseResp>& resp) override { responses.push_back(resp); }

    std::vector<std::shared_ptr<BaseReq>> requests;
    std::vector<std::shared_ptr<BaseResp>> responses;
};

} // namespace fieldlark::test
