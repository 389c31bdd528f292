// The application's registration with Natter: its entry on "natter_register" (icon, names,
// launch times, description), the entries of other applications, a board that holds no
// dictionary, the icon the screen density picks, and the statistics the registration starts.

#include "tests/natter/NatterExchangeSupport.h"

#include "natter/NTApi.h"
#include "natter/NTApiRegister.h"
#include "natter/stat/STANT.h"
#include "natter/transport/NatterApiUtil.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NotificationNames.h"

#include <fstream>

using namespace fieldlark::test;

namespace {

// Each call asks for the same board by name, so what a test writes here before registering is what
// the registration reads and rewrites.
std::shared_ptr<platform::UIPasteboard> registerBoard()
{
    return platform::UIPasteboard::pasteboardWithName("natter_register", true);
}

// Reads the board's "content" as a property list; with nothing there or nothing readable it gives
// a null JSON value, which is what the missing-AppID case checks for.
nlohmann::json registered()
{
    return NatterApiUtil::propertyListFromData(registerBoard()->dataForPasteboardType("content"))
        .value_or(nlohmann::json());
}

// An application process whose bundle names the icons and lies in a folder holding them.
class RegisterProcess {
public:
    RegisterProcess(const nlohmann::json& iconFiles, double scale)
    {
        // The scale goes into the device facts before the device and the application context are
        // made, so the icon choice in each case sees that case's density.
        auto facts = platform::DeviceFacts::current();
        facts.screenScale = scale;
        platform::DeviceFacts::setCurrent(facts);
        auto device = platform::Device::create(folder_.path() / "device");
        EXPECT_TRUE(device.hasValue());
        platform::Device::setCurrent(device.value());
        std::filesystem::create_directories(folder_.path() / "bundle");
        // Each file holds its own name as its bytes, so comparing the registered icon data with a
        // file name shows which file the registration read; all three files exist whatever the
        // bundle lists.
        for (const char* name : { "Icon.png", "Icon@2x.png", "Icon@3x.png" })
            std::ofstream(folder_.path() / "bundle" / name) << name;
        nlohmann::json info
            = { { "CFBundleIdentifier", "com.test.fieldlarkmgr" }, { "CFBundleDisplayName", "禾岭通" } };
        // A null list leaves CFBundleIconFiles out of the bundle altogether, which is a different
        // case from an empty array.
        if (!iconFiles.is_null())
            info["CFBundleIconFiles"] = iconFiles;
        auto context = platform::ApplicationContext::create(folder_.path() / "sandbox",
            platform::NSBundle::create(info, folder_.path() / "bundle"));
        EXPECT_TRUE(context.hasValue());
        context_ = context.value();
        // The scope lives as long as the process object, so every call a test makes meanwhile runs
        // in this application's context.
        scope_ = std::make_unique<platform::ApplicationContext::Scope>(context_);
    }
    ~RegisterProcess()
    {
        // The scope is dropped before the context is ended, and the device and facts are reset
        // last, so the next case starts from the default density.
        scope_.reset();
        context_->end();
        platform::Device::setCurrent(nullptr);
        platform::DeviceFacts::resetForTesting();
    }

    std::string bundle() const { return (folder_.path() / "bundle").string(); }

private:
    // Declared first, the folder is destroyed after the context and the scope that use it.
    TemporaryDirectory folder_;
    std::shared_ptr<platform::ApplicationContext> context_;
    std::unique_ptr<platform::ApplicationContext::Scope> scope_;
};

} // namespace

TEST(NTApiRegisterTest, TheIconFollowsTheScreenDensity)
{
    const struct {
        const char* name;
        nlohmann::json files;
        double scale;
        std::string icon;
    } cases[] = {
        { "both at 2", { "Icon.png", "Icon@2x.png" }, 2, "Icon@2x.png" },
        { "both at 1", { "Icon.png", "Icon@2x.png" }, 1, "Icon.png" },
        { "both at 3", { "Icon.png", "Icon@2x.png" }, 3, "Icon.png" },
        { "only the double one at 1", { "Icon@2x.png" }, 1, "Icon@2x.png" },
        { "an empty list at 2", nlohmann::json::array(), 2, "Icon@2x.png" },
        { "no list at 1", nullptr, 1, "Icon.png" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new process per case, so its destructor restores the device state before the next case
        // builds its own.
        RegisterProcess process(c.files, c.scale);
        // The icon string is the full path inside the bundle folder, not only the file name.
        EXPECT_EQ(NTApiRegister::getIconString(), process.bundle() + "/" + c.icon);
        ASSERT_TRUE(NTApi::registerAppWithDescription(std::string(kExchangeAppID), std::string("禾岭通")));
        const auto entry = registered()[kExchangeAppID];
        ASSERT_TRUE(entry.contains("appIcon"));
        // The entry holds the icon file's contents as binary data, which the constructor made
        // equal to the file name.
        const auto& icon = entry["appIcon"].get_binary();
        EXPECT_EQ(std::string(icon.begin(), icon.end()), c.icon);
    }
}

TEST(NTApiRegisterTest, TheEntryKeepsItsFirstLaunchAndTheOtherApplications)
{
    // The virtual clock turns the launch times into fixed values the test can compare.
    platform::RunLoop::main().useVirtualClockForTesting();
    RegisterProcess process({ "Icon.png", "Icon@2x.png" }, 2);
    // Another application's entry is put on the board first; the registration must keep it
    // unchanged beside its own.
    registerBoard()->setData(exchangeBytes({ { "ntother", { { "appName", "别的" } } } }), "content");
    ASSERT_TRUE(NTApi::registerAppWithDescription(std::string(kExchangeAppID), std::string("禾岭通")));
    const auto first = registered();
    EXPECT_EQ(first["ntother"], (nlohmann::json { { "appName", "别的" } }));
    const auto& entry = first[kExchangeAppID];
    EXPECT_EQ(entry.value("appName", ""), "禾岭通");
    EXPECT_EQ(entry.value("appIdentifier", ""), "com.test.fieldlarkmgr");
    EXPECT_EQ(entry.value("appID", ""), kExchangeAppID);
    EXPECT_EQ(entry.value("appDescriptionSDK", ""), "禾岭通");
    EXPECT_EQ(entry.value("firstLaunchTime", ""), "1767225600");
    // The statistics' key is "INTOP" followed by the AppID.
    EXPECT_EQ(STANT::getInstance()->appkey(), std::string("INTOP") + kExchangeAppID);

    // Advancing 60 seconds makes the second launch 1767225600 + 60 = 1767225660, while the first
    // launch time stays as it was.
    platform::RunLoop::main().advance(60);
    ASSERT_TRUE(NTApi::registerApp(std::string(kExchangeAppID)));
    const auto second = registered()[kExchangeAppID];
    EXPECT_EQ(second.value("firstLaunchTime", ""), "1767225600");
    EXPECT_EQ(second.value("laststLaunchTime", ""), "1767225660");
    // Registering without a description removes the description the earlier call saved.
    EXPECT_FALSE(second.contains("appDescriptionSDK"));

    // Registered twice: each background entry is counted twice, as the library always did.
    platform::NSNotificationCenter::defaultCenter()->postNotificationName(
        platform::UIApplicationDidEnterBackgroundNotification);
    EXPECT_EQ(STANT::backgroundCountForTesting(), 2);
    // Going back to the real clock keeps the virtual one out of later tests.
    platform::RunLoop::main().useRealClock();
}

TEST(NTApiRegisterTest, DescriptionsBoardsAndAMissingAppID)
{
    // Descriptions of up to 1024 are kept, while 1025 or an empty one are dropped, yet
    // registration still answers true; a board holding junk or an array is replaced.
    const struct {
        const char* name;
        std::optional<std::string> appID;
        std::optional<std::string> description;
        std::optional<std::string> board;
        bool answer;
        bool described;
    } cases[] = {
        { "a description of 1024", std::string(kExchangeAppID), std::string(1024, 'd'), std::nullopt, true, true },
        { "a description of 1025", std::string(kExchangeAppID), std::string(1025, 'd'), std::nullopt, true, false },
        { "an empty description", std::string(kExchangeAppID), std::string(), std::nullopt, true, false },
        { "a board that is no property list", std::string(kExchangeAppID), std::nullopt, std::string("junk"), true,
            false },
        { "a board holding an array", std::string(kExchangeAppID), std::nullopt,
            exchangeBytes(nlohmann::json::array({ "a" })), true, false },
        { "no AppID", std::nullopt, std::string("禾岭通"), std::nullopt, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterProcess process({ "Icon.png", "Icon@2x.png" }, 2);
        // Only the board cases put something on the board before registering.
        if (c.board)
            registerBoard()->setData(*c.board, "content");
        EXPECT_EQ(NTApi::registerAppWithDescription(c.appID, c.description), c.answer);
        // Without an AppID registration answers false and nothing starts, so the object checks
        // below do not apply.
        if (!c.appID) {
            EXPECT_EQ(STANT::getInstance()->appkey(), std::nullopt) << "the statistics do not start";
            EXPECT_EQ(NTApi::appID(), std::nullopt);
            EXPECT_TRUE(registered().is_null()) << "nothing written";
            continue;
        }
        const auto all = registered();
        ASSERT_TRUE(all.is_object());
        // A single entry shows that a junk or array board was replaced, not merged into.
        EXPECT_EQ(all.size(), 1u);
        EXPECT_EQ(all[kExchangeAppID].contains("appDescriptionSDK"), c.described);
    }
}
