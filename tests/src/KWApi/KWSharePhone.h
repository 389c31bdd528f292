#pragma once

// A simulated phone for the KW share side's tests: the sharing application ("禾岭通", scheme
// KW41DADE0B, its icons from the artwork folder) launched and current, and a stand-in for the KW
// application installed under the profile a test names. The stand-in reads what it is opened
// with by its own small code (the query split and unescaped, Base64 decoded by the platform, the
// large data unarchived as a plain property list), never by the library's classes, so that a
// fault on either side shows.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/Artwork.h"
#include "harness/HangGuard.h"
#include "platform/device/NSKeyedUnarchiver.h"
#include "platform/device/UIPasteboard.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/ProcessExit.h"
#include "platform/net/NSURL.h"
#include "platform/phone/SimulatedPhone.h"
#include "platform/phone/UIApplicationDelegate.h"
#include "src/KWApi/KWApi.h"
#include "tests/support/KWTestPhone.h"
#include "tests/support/TemporaryDirectory.h"

namespace fieldlark::test {

inline constexpr char kSharingApp[] = "com.test.fieldlarkmgr";
inline constexpr char kSharingScheme[] = "KW41DADE0B";
inline constexpr char kKWStandIn[] = "test.kw.standin";

inline std::vector<std::string> kwSchemes(const std::string& profile)
{
    if (profile == "full")
        return { "mkw", "mkwapi", "mkwopensdkapiV2", "mkwopensdkapiV3", "mkwapiwallet", "mkwopensdkfriend", "mkwwpa",
            "mkwgamebindinggroup", "mkwopensdkdataline", "mkwopensdkgrouptribeshare", "mkwOpensdkSSoLogin" };
    if (profile == "basic")
        return { "mkw", "mkwapi", "mkwOpensdkSSoLogin" };
    if (profile == "old")
        return { "mkw" };
    return {};
}

// What the stand-in read from one URL.
struct KWReceived {
    std::string url;
    std::string scheme;
    std::string host;
    std::string path;
    std::map<std::string, std::string> query; // unescaped, as they arrived
    std::optional<nlohmann::json> largeData; // the record, named board or general as the URL says

    // A value decoded from Base64, as KW reads texts.
    std::optional<std::string> text(const std::string& key) const
    {
        const auto found = query.find(key);
        if (found == query.end())
            return std::nullopt;
        return platform::NSData::dataWithBase64EncodedString(found->second);
    }
    std::optional<std::string> raw(const std::string& key) const
    {
        const auto found = query.find(key);
        return found == query.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
};

inline KWReceived readKWURL(const std::string& text)
{
    KWReceived received;
    received.url = text;
    const auto url = platform::NSURL::URLWithString(text);
    if (!url)
        return received;
    received.scheme = url->scheme().value_or("");
    received.host = url->host().value_or("");
    received.path = url->path();
    std::string query = url->query().value_or("");
    std::size_t start = 0;
    while (start <= query.size() && !query.empty()) {
        const auto amp = query.find('&', start);
        const std::string piece = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const auto equals = piece.find('=');
        if (equals != std::string::npos) {
            const auto value = platform::NSString::stringByRemovingPercentEncoding(piece.substr(equals + 1));
            received.query[piece.substr(0, equals)] = value.value_or("<bad escape>");
        }
        if (amp == std::string::npos)
            break;
        start = amp + 1;
    }
    return received;
}

class KWStandInDelegate : public platform::UIApplicationDelegate {
public:
    explicit KWStandInDelegate(std::shared_ptr<std::vector<KWReceived>> log)
        : log_(std::move(log))
    {
    }
    bool applicationOpenURL(const std::shared_ptr<platform::UIApplication>&,
        const std::shared_ptr<platform::NSURL>& url, const std::optional<std::string>&, const nlohmann::json&) override
    {
        auto received = readKWURL(url->absoluteString());
        const std::string type = "com.zodoruz.mkw.api.apiLargeData";
        const auto board = received.raw("generalpastboard") == "1"
            ? platform::UIPasteboard::generalPasteboard()
            : platform::UIPasteboard::pasteboardWithName(type, false);
        const auto bytes = board ? board->dataForPasteboardType(type) : std::nullopt;
        if (bytes)
            received.largeData = platform::NSKeyedUnarchiver::unarchivedPropertyList(*bytes, 32u << 20);
        log_->push_back(std::move(received));
        return true;
    }
    bool respondsToApplicationOpenURL() const override { return true; }

private:
    std::shared_ptr<std::vector<KWReceived>> log_;
};

class KWSharePhoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::PhoneApplication application;
        application.bundleIdentifier = kSharingApp;
        application.displayName = "禾岭通";
        application.bundleVersion = "100";
        application.urlSchemes = { kSharingScheme };
        application.bundlePath = base::artworkDirectory();
        application.extraInfo = { { "CFBundleIconFiles", { "Icon.png", "Icon@2x.png" } } };
        startTestPhone(folder.path() / "device", std::move(application), phone, scope);
    }

    void TearDown() override { stopTestPhone(phone, scope); }

    // Installs the stand-in with the profile's schemes ("none" removes it).
    void installKW(const std::string& profile)
    {
        if (profile == "none") {
            (void)phone->deleteApplication(kKWStandIn);
            return;
        }
        platform::PhoneApplication kw;
        kw.bundleIdentifier = kKWStandIn;
        kw.displayName = "KW";
        kw.urlSchemes = kwSchemes(profile);
        kw.makeDelegate = [log = received] { return std::make_shared<KWStandInDelegate>(log); };
        ASSERT_TRUE(phone->installApplication(kw).hasValue());
    }

    // The application registers as it does at launch: its id (which the web share needs) and its
    // plug-in record.
    void registerApplication()
    {
        KWApi::registerZURidovorAppId(std::string("1104862731"));
        KWApi::registerPluginWithId(std::string(kSharingScheme));
    }

    // Waits until the stand-in has read `count` URLs in all.
    bool kwReceived(std::size_t count)
    {
        return runUntil([&] { return received->size() >= count; });
    }

    TemporaryDirectory folder;
    std::shared_ptr<platform::SimulatedPhone> phone;
    std::unique_ptr<platform::ApplicationContext::Scope> scope;
    std::shared_ptr<std::vector<KWReceived>> received = std::make_shared<std::vector<KWReceived>>();
};

} // namespace fieldlark::test
