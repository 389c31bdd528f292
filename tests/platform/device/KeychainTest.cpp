#include "DeviceTestSupport.h"

#include "platform/device/Keychain.h"
#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/SSKeychain.h"
#include "platform/device/SecItem.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"

#include <sys/stat.h>

#include "tests/support/OwnerOnlyFiles.h"

using namespace platform;

namespace {

class KeychainTest : public DeviceTest {
protected:
    // An application process of its own: its bundle identifier and, when given, the access groups
    // it declares.
    std::shared_ptr<ApplicationContext> application(const std::string& bundleIdentifier,
        const std::vector<std::string>& sharedGroups = {})
    {
        nlohmann::json info { { "CFBundleIdentifier", bundleIdentifier } };
        if (!sharedGroups.empty())
            info["keychain-access-groups"] = sharedGroups;
        auto context
            = ApplicationContext::create(folder.path() / "sandboxes" / bundleIdentifier, NSBundle::create(info));
        EXPECT_TRUE(context.hasValue());
        if (!context.hasValue())
            return nullptr;
        applications_.push_back(context.value());
        return context.value();
    }

    void TearDown() override
    {
        for (const auto& context : applications_)
            context->end();
        DeviceTest::TearDown();
    }

    std::string fileText(const std::filesystem::path& path) const
    {
        return NSData::dataWithContentsOfFile(path).value_or(std::string());
    }

    std::filesystem::path keychainFolder() const { return device->keychain().directory(); }

private:
    std::vector<std::shared_ptr<ApplicationContext>> applications_;
};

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
    ASSERT_EQ(secondProcessDevice()->keychain().copyMatching(KeychainAccess {},
                  { "com.QH.KPLogin.GUID", "KPLoginGUID" }, &found),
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
    const auto sealedFile = keychainFolder() / "generic-passwords.sealed";
    const auto plainFile = keychainFolder() / "generic-passwords.plist";
    const std::string sealed = fileText(sealedFile);
    ASSERT_FALSE(sealed.empty());
    std::string tampered = sealed;
    tampered[tampered.size() / 2] ^= 0x20;
    const struct {
        const char* name;
        bool sealedFile;
        std::string bytes;
    } cases[] = {
        { "a sealed file changed by one bit", true, tampered },
        { "a sealed file cut short", true, sealed.substr(0, sealed.size() - 1) },
        { "a sealed file that is a plain list", true,
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>" },
        { "a plain list that is not a property list", false, "not a keychain" },
        { "a plain dictionary instead of a list", false,
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>" },
        { "a plain entry of the wrong kind", false,
            "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>svce</key><integer>1</integer>"
            "</dict></array></plist>" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = c.sealedFile ? sealedFile : plainFile;
        ASSERT_TRUE(NSData::writeToFile(c.bytes, file, true));
        EXPECT_EQ(SecItemAdd(item("svc", "b", "2")), errSecDecode);
        EXPECT_EQ(SecItemUpdate({ "svc", "a" }, "x"), errSecDecode);
        EXPECT_EQ(SecItemDelete({ "svc", "a" }), errSecDecode);
        EXPECT_EQ(SecItemCopyMatching({ "svc", "a" }, nullptr), errSecDecode);
        EXPECT_FALSE(SSKeychain::setPassword("x", "svc", "c"));
        EXPECT_EQ(NSData::dataWithContentsOfFile(file), c.bytes) << "the damaged file is left as it was";
        if (c.sealedFile)
            ASSERT_TRUE(NSData::writeToFile(sealed, sealedFile, true));
        else
            std::filesystem::remove(plainFile);
    }

    // Without its key the sealed file cannot be read, and is not replaced.
    std::filesystem::remove(keychainFolder() / "device.key");
    EXPECT_EQ(SecItemCopyMatching({ "svc", "a" }, nullptr), errSecDecode);
    EXPECT_EQ(SecItemAdd(item("svc", "b", "2")), errSecDecode);
    EXPECT_EQ(fileText(sealedFile), sealed);
}

TEST_F(KeychainTest, ItemsAreSealedAtRestInOwnerOnlyFiles)
{
    ASSERT_EQ(SecItemAdd(item("com.QH.KPLoginService", "KPLoginPassword", "fieldlark123")), errSecSuccess);
    ASSERT_EQ(SecItemAdd(item("com.QH.KPLoginService", "KPLoginPIN", "pin-7f3a9c")), errSecSuccess);
    ASSERT_EQ(SecItemAdd(item("com.QH.KPLoginService", "KPLoginA2", std::string("\x01\x02ticket-bytes", 14))),
        errSecSuccess);

    std::vector<SecGenericPassword> found;
    ASSERT_EQ(secondProcessDevice()->keychain().copyMatching(KeychainAccess {},
                  { "com.QH.KPLoginService", "KPLoginPIN" }, &found),
        errSecSuccess)
        << "another process on the device directory reads them with the device's key";
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].data, "pin-7f3a9c");

    const size_t files = fieldlark::test::expectOwnerOnlyFiles(device->directory(),
        [](const std::filesystem::path&, const std::string& bytes) {
            for (const char* secret : { "fieldlark123", "pin-7f3a9c", "ticket-bytes", "KPLoginService", "KPLoginPIN" })
                EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;
        });
    EXPECT_GE(files, 2u) << "the sealed items and the device's key";
    struct stat folderStatus { };
    ASSERT_EQ(::stat(device->directory().c_str(), &folderStatus), 0);
    EXPECT_EQ(folderStatus.st_mode & 0777, 0700u);
}

TEST_F(KeychainTest, AnApplicationReachesOnlyTheItemsOfItsOwnAccessGroups)
{
    const auto first = application("com.qh.fieldlark");
    const auto second = application("com.example.other");
    const auto sharing = application("com.qh.tools", { "com.qh.shared" });
    const auto alsoSharing = application("com.qh.tools2", { "com.qh.tools2", "com.qh.shared" });
    ASSERT_TRUE(first && second && sharing && alsoSharing);
    auto as = [](const std::shared_ptr<ApplicationContext>& context, auto call) {
        ApplicationContext::Scope scope(context);
        return call();
    };
    auto dataOf = [&](const std::shared_ptr<ApplicationContext>& context, const SecItemQuery& query) {
        return as(context, [&] {
            std::vector<SecGenericPassword> found;
            return SecItemCopyMatching(query, &found) == errSecSuccess ? found.at(0).data : std::string("(none)");
        });
    };

    ASSERT_EQ(as(first, [] { return SecItemAdd(item("svc", "password", "fieldlark123")); }), errSecSuccess);
    EXPECT_EQ(dataOf(first, { "svc", "password" }), "fieldlark123");
    EXPECT_EQ(dataOf(second, { "svc", "password" }), "(none)");
    EXPECT_EQ(as(second,
                  [] {
                      return SecItemCopyMatching({ std::nullopt, std::nullopt, SecMatchLimit::All }, nullptr);
                  }),
        errSecItemNotFound)
        << "not even by a query for everything";
    EXPECT_EQ(as(second, [] { return SecItemUpdate({ "svc", "password" }, "stolen"); }), errSecItemNotFound);
    EXPECT_EQ(as(second, [] { return SecItemDelete({ "svc", std::nullopt }); }), errSecItemNotFound);

    // The same service and account in another group is another item.
    ASSERT_EQ(as(second, [] { return SecItemAdd(item("svc", "password", "other's")); }), errSecSuccess);
    EXPECT_EQ(dataOf(first, { "svc", "password" }), "fieldlark123");
    EXPECT_EQ(dataOf(second, { "svc", "password" }), "other's");

    // A group the application does not hold is refused, whether named to add or to ask.
    auto foreign = item("svc", "x", "1");
    foreign.accessGroup = "com.qh.fieldlark";
    EXPECT_EQ(as(second, [&] { return SecItemAdd(foreign); }), errSecMissingEntitlement);
    EXPECT_EQ(
        as(second,
            [] {
                return SecItemCopyMatching({ "svc", "password", SecMatchLimit::One, "com.qh.fieldlark" }, nullptr);
            }),
        errSecMissingEntitlement);

    // A declared shared group: the first declared group takes the items, and every application
    // declaring it reaches them.
    ASSERT_EQ(as(sharing, [] { return SecItemAdd(item("shared", "token", "t-1")); }), errSecSuccess);
    EXPECT_EQ(dataOf(alsoSharing, { "shared", "token" }), "t-1");
    EXPECT_EQ(dataOf(first, { "shared", "token" }), "(none)");
}

TEST_F(KeychainTest, APlainKeychainOfAnEarlierRunIsSealedForTheFirstApplicationThatReachesIt)
{
    nlohmann::json list = nlohmann::json::array();
    list.push_back({ { "svce", "com.QH.KPLoginService" }, { "acct", "KPLoginPassword" }, { "labl", "" },
        { "v_Data", nlohmann::json::binary({ 'o', 'l', 'd', '-', 'p', 'w' }) }, { "cdat", 5.0 }, { "mdat", 6.0 } });
    const auto plainFile = keychainFolder() / "generic-passwords.plist";
    ASSERT_TRUE(
        NSData::writeToFile(NSPropertyListSerialization::dataWithPropertyList(list, NSPropertyListBinaryFormat_v1_0)
                                .value(),
            plainFile, true));

    const auto first = application("com.qh.fieldlark");
    const auto second = application("com.example.other");
    std::vector<SecGenericPassword> found;
    {
        ApplicationContext::Scope scope(first);
        ASSERT_EQ(SecItemCopyMatching({ "com.QH.KPLoginService", "KPLoginPassword" }, &found), errSecSuccess);
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].data, "old-pw");
    EXPECT_EQ(found[0].creationDate, 5.0);
    EXPECT_EQ(found[0].accessGroup, "com.qh.fieldlark");
    EXPECT_FALSE(std::filesystem::exists(plainFile)) << "read once, then sealed";
    EXPECT_EQ(fileText(keychainFolder() / "generic-passwords.sealed").find("old-pw"), std::string::npos);
    {
        ApplicationContext::Scope scope(second);
        EXPECT_EQ(SecItemCopyMatching({ "com.QH.KPLoginService", "KPLoginPassword" }, nullptr), errSecItemNotFound);
    }
    {
        ApplicationContext::Scope scope(first);
        EXPECT_EQ(SecItemCopyMatching({ "com.QH.KPLoginService", "KPLoginPassword" }, nullptr), errSecSuccess)
            << "and kept";
    }
}

} // namespace
