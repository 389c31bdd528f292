#include "DeviceTestSupport.h"

#include "platform/device/UIPasteboard.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSUUID.h"

using namespace platform;

namespace {

class DeviceFolderTest : public DeviceTest { };

TEST_F(DeviceFolderTest, ApplicationsHaveTheirSandboxUnderApps)
{
    auto root = device->installApplication("com.qh.fieldlark");
    ASSERT_TRUE(root.hasValue());
    EXPECT_EQ(root.value(), device->directory() / "apps" / "com.qh.fieldlark");
    EXPECT_TRUE(std::filesystem::is_directory(root.value()));
    ASSERT_TRUE(device->installApplication("com.natter.app").hasValue());
    EXPECT_EQ(device->installedApplications(), (std::vector<std::string> { "com.natter.app", "com.qh.fieldlark" }));
    EXPECT_EQ(secondProcessDevice()->installedApplications().size(), 2u);

    ASSERT_TRUE(NSData::writeToFile("x", root.value() / "Documents.txt", true));
    ASSERT_TRUE(device->deleteApplication("com.qh.fieldlark").hasValue());
    EXPECT_FALSE(device->isApplicationInstalled("com.qh.fieldlark"));
    EXPECT_TRUE(device->isApplicationInstalled("com.natter.app"));
    EXPECT_TRUE(device->deleteApplication("com.qh.fieldlark").hasValue()) << "deleting twice is no error";

    for (const char* bad : { "", ".", "..", "a/b", "../escape" }) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(device->installApplication(bad).hasError());
        EXPECT_TRUE(device->deleteApplication(bad).hasError());
        EXPECT_EQ(device->identifierForVendor(bad), "");
    }
    EXPECT_TRUE(std::filesystem::exists(device->directory() / "apps")) << "a bad name never reaches outside";
}

TEST_F(DeviceFolderTest, OneVendorIdentifierPerVendorKeptAcrossProcesses)
{
    std::string app = device->identifierForVendor("com.qh.fieldlark");
    ASSERT_TRUE(NSUUID::UUIDWithString(app));
    EXPECT_EQ(device->identifierForVendor("com.qh.otherapp"), app) << "same vendor";
    EXPECT_NE(device->identifierForVendor("com.natter.app"), app) << "another vendor";
    EXPECT_EQ(secondProcessDevice()->identifierForVendor("com.qh.fieldlark"), app);

    const auto store = device->directory() / "identity" / "vendors.plist";
    ASSERT_TRUE(NSData::writeToFile("damaged", store, true));
    EXPECT_EQ(device->identifierForVendor("com.qh.fieldlark"), "");
    EXPECT_EQ(NSData::dataWithContentsOfFile(store), "damaged") << "left for whoever can mend it";
}

TEST_F(DeviceFolderTest, WithoutACurrentDeviceAScratchDeviceAnswers)
{
    Device::setCurrent(nullptr);
    auto scratch = Device::current();
    ASSERT_TRUE(scratch);
    EXPECT_NE(scratch, device);
    EXPECT_EQ(Device::current(), scratch) << "the same one every time";
    EXPECT_TRUE(std::filesystem::is_directory(scratch->directory() / "pasteboards"));
    UIPasteboard::generalPasteboard()->setString("scratch");
    EXPECT_EQ(UIPasteboard::generalPasteboardOnDevice(*scratch)->string(), "scratch");
    EXPECT_FALSE(UIPasteboard::generalPasteboardOnDevice(*device)->string());

    Device::setCurrent(device);
    EXPECT_EQ(Device::current(), device);
}

TEST_F(DeviceFolderTest, ADeviceFolderThatCannotBeMadeIsAnError)
{
    ASSERT_TRUE(NSData::writeToFile("a file", folder.path() / "occupied", true));
    Result<std::shared_ptr<Device>> made = Device::create(folder.path() / "occupied");
    ASSERT_TRUE(made.hasError());
    EXPECT_EQ(made.error().domain(), NSCocoaErrorDomain);
}

} // namespace
