#include "DeviceTestSupport.h"

#include "platform/device/Keychain.h"
#include "platform/device/SSKeychain.h"
#include "platform/device/SecItem.h"
#include "platform/foundation/NSData.h"

using namespace platform;

namespace {

class KeychainTest : public DeviceTest { };

SecGenericPassword item(std::string service, std::string account, std::string data)
{
    SecGenericPassword password;
    password.service = std::move(service);
    password.account = std::move(account);
    password.data = std::move(data);
    return password;
}

TEST_F(KeychainTest, ItemsOutliveTheApplicationAndAreSeenByOtherProcesses)
{
    auto sandbox = device->installApplication("com.qh.fieldlark");
    ASSERT_TRUE(sandbox.hasValue());
    ASSERT_TRUE(NSData::writeToFile("defaults", sandbox.value() / "prefs.json", true));
    ASSERT_EQ(SecItemAdd(item("com.QH.KPLogin.GUID", "KPLoginGUID", "0A1B2C3D4E5F60718293A4B5C6D7E8F9")),
        errSecSuccess);

    ASSERT_TRUE(device->deleteApplication("com.qh.fieldlark").hasValue());
    EXPECT_FALSE(std::filesystem::exists(sandbox.value()));
    ASSERT_TRUE(device->installApplication("com.qh.fieldlark").hasValue());

    std::vector<SecGenericPassword> found;
    ASSERT_EQ(SecItemCopyMatching({ "com.QH.KPLogin.GUID", "KPLoginGUID" }, &found), errSecSuccess);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].data, "0A1B2C3D4E5F60718293A4B5C6D7E8F9");
    EXPECT_EQ(found[0].creationDate, RunLoop::main().now());

    found.clear();
    ASSERT_EQ(secondProcessDevice()->keychain().copyMatching({ "com.QH.KPLogin.GUID", "KPLoginGUID" }, &found),
        errSecSuccess);
    EXPECT_EQ(found.at(0).data, "0A1B2C3D4E5F60718293A4B5C6D7E8F9");
}

TEST_F(KeychainTest, StatusCodesOfTheFourCalls)
{
    ASSERT_EQ(SecItemAdd(item("svc", "a", "1")), errSecSuccess);
    ASSERT_EQ(SecItemAdd(item("svc", "b", "2")), errSecSuccess);
    ASSERT_EQ(SecItemAdd(item("other", "a", "3")), errSecSuccess);

    const struct {
        const char* name;
        OSStatus status;
        OSStatus expected;
    } cases[] = {
        { "duplicate add", SecItemAdd(item("svc", "a", "again")), errSecDuplicateItem },
        { "missing account", SecItemCopyMatching({ "svc", "zz" }, nullptr), errSecItemNotFound },
        { "missing service", SecItemCopyMatching({ "nothing", std::nullopt }, nullptr), errSecItemNotFound },
        { "update of a missing item", SecItemUpdate({ "svc", "zz" }, "x"), errSecItemNotFound },
        { "delete of a missing item", SecItemDelete({ "nothing", "a" }), errSecItemNotFound },
        { "present item", SecItemCopyMatching({ "svc", "b" }, nullptr), errSecSuccess },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.status, c.expected);
    }

    std::vector<SecGenericPassword> found;
    ASSERT_EQ(SecItemCopyMatching({ "svc", std::nullopt, SecMatchLimit::All }, &found), errSecSuccess);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].account, "a");
    EXPECT_EQ(found[1].account, "b");
    EXPECT_EQ(found[0].data, "1") << "the refused duplicate did not overwrite";

    RunLoop::main().advance(5);
    ASSERT_EQ(SecItemUpdate({ "svc", "a" }, "new"), errSecSuccess);
    ASSERT_EQ(SecItemCopyMatching({ "svc", "a" }, &found), errSecSuccess);
    EXPECT_EQ(found.at(0).data, "new");
    EXPECT_EQ(found.at(0).modificationDate - found.at(0).creationDate, 5);

    ASSERT_EQ(SecItemDelete({ "svc", std::nullopt }), errSecSuccess) << "deletes every match";
    EXPECT_EQ(SecItemCopyMatching({ "svc", std::nullopt }, nullptr), errSecItemNotFound);
    EXPECT_EQ(SecItemCopyMatching({ "other", "a" }, nullptr), errSecSuccess);
}

TEST_F(KeychainTest, SSKeychainTextsBytesAndErrors)
{
    EXPECT_FALSE(SSKeychain::passwordForService("com.QH.KPLoginService", "KPLoginPIN"));
    Result<std::string> missing = SSKeychain::passwordForServiceAccountError("com.QH.KPLoginService", "KPLoginPIN");
    ASSERT_TRUE(missing.hasError());
    EXPECT_EQ(missing.error().domain(), SSKeychainErrorDomain);
    EXPECT_EQ(missing.error().code(), errSecItemNotFound);

    EXPECT_TRUE(SSKeychain::setPassword("jd_用户", "com.QH.KPLoginService", "KPLoginAccount"));
    EXPECT_TRUE(SSKeychain::setPassword("replaced", "com.QH.KPLoginService", "KPLoginAccount"))
        << "setting again replaces rather than failing as a duplicate";
    EXPECT_EQ(SSKeychain::passwordForService("com.QH.KPLoginService", "KPLoginAccount"), "replaced");

    const std::string bytes("\xff\xfe\x00\x01", 4);
    EXPECT_TRUE(SSKeychain::setPasswordData(bytes, "com.QH.KPLoginService", "KPLoginA2"));
    EXPECT_EQ(SSKeychain::passwordDataForService("com.QH.KPLoginService", "KPLoginA2"), bytes);
    EXPECT_FALSE(SSKeychain::passwordForService("com.QH.KPLoginService", "KPLoginA2")) << "bytes that are not text";
    EXPECT_EQ(SSKeychain::passwordForServiceAccountError("com.QH.KPLoginService", "KPLoginA2").error().code(),
        errSecDecode);

    auto accounts = SSKeychain::accountsForService("com.QH.KPLoginService");
    ASSERT_TRUE(accounts);
    ASSERT_EQ(accounts->size(), 2u);
    EXPECT_EQ((*accounts)[0][kSSKeychainAccountKey], "KPLoginAccount");
    EXPECT_EQ((*accounts)[1][kSSKeychainAccountKey], "KPLoginA2");
    EXPECT_FALSE(SSKeychain::accountsForService("com.QH.KPLogin.NTKW.Service"));

    EXPECT_TRUE(SSKeychain::deletePasswordForService("com.QH.KPLoginService", "KPLoginA2"));
    EXPECT_FALSE(SSKeychain::deletePasswordForService("com.QH.KPLoginService", "KPLoginA2"));
    EXPECT_EQ(SSKeychain::deletePasswordForServiceAccountError("", "KPLoginA2").error().code(), errSecParam);
    EXPECT_EQ(SSKeychain::setPasswordForServiceAccountError("x", "svc", "").error().code(), errSecParam);
}

TEST_F(KeychainTest, AnUnreadableKeychainFileIsNeverOverwritten)
{
    ASSERT_EQ(SecItemAdd(item("svc", "a", "1")), errSecSuccess);
    const auto file = device->keychain().directory() / "generic-passwords.plist";
    static const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "not a property list", "not a keychain" },
        { "a dictionary instead of a list", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>" },
        { "an entry of the wrong kind",
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>svce</key><integer>1</integer>"
            "</dict></array></plist>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(NSData::writeToFile(c.bytes, file, true));
        EXPECT_EQ(SecItemAdd(item("svc", "b", "2")), errSecDecode);
        EXPECT_EQ(SecItemUpdate({ "svc", "a" }, "x"), errSecDecode);
        EXPECT_EQ(SecItemDelete({ "svc", "a" }), errSecDecode);
        EXPECT_EQ(SecItemCopyMatching({ "svc", "a" }, nullptr), errSecDecode);
        EXPECT_FALSE(SSKeychain::setPassword("x", "svc", "c"));
        EXPECT_EQ(NSData::dataWithContentsOfFile(file), c.bytes) << "the damaged file is left as it was";
    }
}

} // namespace
