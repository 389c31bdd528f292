#pragma once

// KW and Orchard on a test's phone, installed through their install records as the simulator
// installs them ("full" unless told), and a person's hands on each one's screen. Also what a test
// leaves on the device's boards for KW as an application using the KW library would: the
// registry record of an application and a share's large data, written here with the platform's
// keyed archiver under the class names and keys KW reads, apart from the library's own classes.
//
//   mapKWAppHost(ports_.kwOpen);
//   KWOnPhone kw(*phone);
//   ASSERT_TRUE(runUntil([&] { return kw.showsText("发送给好友"); }));
//   ASSERT_TRUE(kw.tap("李春花"));
//   const auto opened = kw.describe()["opened"].back();   // the URL, what KW read, its answer

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "counterparts/kw/KWApplication.h"
#include "counterparts/orchard/OrchardApplication.h"
#include "platform/device/NSKeyedArchiver.h"
#include "platform/device/UIPasteboard.h"
#include "platform/net/NetworkHostMap.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "src/ZodoruzOpenApi_IOS/Common/TCOSDKEndpoints.h"
#include "tests/support/ApplicationHands.h"

namespace fieldlark::test {

// A record as a registering application leaves it: "KWPluginMetadata" with its keys.
class TestPluginRecord : public platform::NSCoding {
public:
    int apiVersion = 1;
    std::string scheme;
    std::string displayName;
    std::string bundleIdentifier;
    std::string version = "100";
    std::map<std::string, std::string> iconFiles;

    std::string classNameForKeyedArchiver() const override { return "KWPluginMetadata"; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override
    {
        coder.encodeInt32(apiVersion, "ApiVersion");
        coder.encodeObject(nlohmann::json(scheme), "scheme");
        coder.encodeObject(nlohmann::json(displayName), "displayName");
        coder.encodeObject(nlohmann::json(bundleIdentifier), "bundleIdentifier");
        coder.encodeObject(nlohmann::json(version), "version");
        nlohmann::json icons = nlohmann::json::object();
        for (const auto& [name, bytes] : iconFiles)
            icons[name] = nlohmann::json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        coder.encodeObject(icons, "iconFiles");
    }
};

// "KWDataArray": its "array" holds each entry's own archive.
class TestDataArray : public platform::NSCoding {
public:
    std::vector<std::string> entries;

    std::string classNameForKeyedArchiver() const override { return "KWDataArray"; }
    void encodeWithCoder(platform::NSKeyedArchiver& coder) const override
    {
        nlohmann::json array = nlohmann::json::array();
        for (const auto& entry : entries)
            array.push_back(nlohmann::json::binary(std::vector<std::uint8_t>(entry.begin(), entry.end())));
        coder.encodeObject(array, "array");
    }
};

// Base64 as the library writes it (standard alphabet, "=" padding), written here apart from KW's
// own decoder so that a test catches a fault in either.
inline std::string b64(const std::string& bytes)
{
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t chunk = 0;
        for (std::size_t k = 0; k < 3; ++k)
            chunk = chunk << 8 | (k < left ? static_cast<std::uint8_t>(bytes[i + k]) : 0u);
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= left ? table[(chunk >> (18 - 6 * k)) & 63] : '=';
    }
    return text;
}

inline std::string archived(const std::shared_ptr<const platform::NSCoding>& root)
{
    auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(root);
    EXPECT_TRUE(bytes.hasValue());
    return bytes.hasValue() ? bytes.value() : std::string();
}

inline nlohmann::json binaryOf(const std::string& bytes)
{
    return nlohmann::json::binary(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// Leaves the registry board holding these records, in order.
inline void leaveRegistry(const platform::Device& device, const std::vector<TestPluginRecord>& records)
{
    auto list = std::make_shared<TestDataArray>();
    for (const auto& record : records)
        list->entries.push_back(archived(std::make_shared<TestPluginRecord>(record)));
    auto board
        = platform::UIPasteboard::pasteboardWithNameOnDevice(device, "com.zodoruz.mkw.api.registerAppPlugin", true);
    board->setPersistent(true);
    board->setData(archived(list), "com.zodoruz.mkw.api.registerAppPlugin");
}

// Leaves `bytes` as the large-data item, on the general pasteboard or on the named board.
inline void leaveLargeDataBytes(const platform::Device& device, const std::string& bytes, bool general)
{
    auto board = general
        ? platform::UIPasteboard::generalPasteboardOnDevice(device)
        : platform::UIPasteboard::pasteboardWithNameOnDevice(device, "com.zodoruz.mkw.api.apiLargeData", true);
    board->setData(bytes, "com.zodoruz.mkw.api.apiLargeData");
}

// Leaves a large-data record (a dictionary, data as binary) archived as the library leaves it.
inline void leaveLargeData(const platform::Device& device, const nlohmann::json& record, bool general)
{
    auto bytes = platform::NSKeyedArchiver::archivedDataWithRootObject(record);
    ASSERT_TRUE(bytes.hasValue());
    leaveLargeDataBytes(device, bytes.value(), general);
}

// KW and Orchard reach their open platform at counterparts::KWAppHost: a test's phone maps it to
// the back-end's KW port, as the simulator does.
inline void mapKWAppHost(std::uint16_t kwOpenPort)
{
    platform::NetworkHostMap::shared().mapHost(counterparts::KWAppHost, 80, kwOpenPort);
}

// The KW library's own hosts (open platform, reports, presence, Orchard, home), which the simulator
// maps to the back-end's KW port: a test that reads what the library reported or asked maps them.
inline void mapKWLibraryHosts(std::uint16_t kwOpenPort)
{
    for (const char* host :
        { TCOSDKEndpoints::kOpenApiHost, TCOSDKEndpoints::kConnectHost, TCOSDKEndpoints::kFusionHost,
            TCOSDKEndpoints::kReportHost, TCOSDKEndpoints::kStatsHost, TCOSDKEndpoints::kSpeedHost,
            TCOSDKEndpoints::kPresenceHost, TCOSDKEndpoints::kOrchardHost, TCOSDKEndpoints::kHomeHost })
        platform::NetworkHostMap::shared().mapHost(host, 80, kwOpenPort);
}

class KWOnPhone : public ApplicationHands {
public:
    explicit KWOnPhone(platform::SimulatedPhone& phone, std::string profile = "full")
        : ApplicationHands(phone, counterparts::KWBundleIdentifier)
        , phone_(phone)
        , record_(counterparts::kwCounterpart(std::move(profile)))
    {
        EXPECT_TRUE(record_.install(phone_).hasValue());
    }

    const counterparts::Counterpart& record() const { return record_; }
    // {"installed", "profile", "opened", "sent", "nextAnswer"}: each URL KW was opened with, what
    // it read ("read": the decoded query, the large data's keys and sizes, the sender) and how it
    // answered ("answer": {"error", "url"}).
    nlohmann::json describe() const
    {
        return record_.describe(phone_.isApplicationInstalled(counterparts::KWBundleIdentifier));
    }
    // The pictures KW's window shows.
    std::vector<std::shared_ptr<const platform::UIImage>> shownPictures() const
    {
        std::vector<std::shared_ptr<const platform::UIImage>> pictures;
        withDriver([&](platform::UIDriver& driver) {
            driver.settle();
            for (const auto& view : driver.findViewsByClass("UIImageView"))
                if (const auto picture = std::dynamic_pointer_cast<platform::UIImageView>(view);
                    picture && picture->image() && !picture->isHidden())
                    pictures.push_back(picture->image());
            return true;
        });
        return pictures;
    }

private:
    platform::SimulatedPhone& phone_;
    counterparts::Counterpart record_;
};

class OrchardOnPhone : public ApplicationHands {
public:
    explicit OrchardOnPhone(platform::SimulatedPhone& phone, std::string profile = "full")
        : ApplicationHands(phone, counterparts::OrchardBundleIdentifier)
        , phone_(phone)
        , record_(counterparts::orchardCounterpart(std::move(profile)))
    {
        EXPECT_TRUE(record_.install(phone_).hasValue());
    }

    const counterparts::Counterpart& record() const { return record_; }
    nlohmann::json describe() const
    {
        return record_.describe(phone_.isApplicationInstalled(counterparts::OrchardBundleIdentifier));
    }

private:
    platform::SimulatedPhone& phone_;
    counterparts::Counterpart record_;
};

} // namespace fieldlark::test
