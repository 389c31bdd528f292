#include "tests/support/TemporaryDirectory.h"

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/FileError.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPathUtilities.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

class NSFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = ApplicationContext::create(sandbox.path() / "app",
            NSBundle::create({ { "CFBundleIdentifier", "com.test.fieldlarkmgr" } }))
                      .value();
    }

    TemporaryDirectory sandbox;
    std::shared_ptr<ApplicationContext> context;
    NSFileManager& files = NSFileManager::defaultManager();
};

TEST_F(NSFileManagerTest, SandboxFoldersAndSearchPaths)
{
    ApplicationContext::Scope scope(context);
    const std::string home = (sandbox.path() / "app").string();
    EXPECT_EQ(NSHomeDirectory(), home);
    EXPECT_EQ(NSTemporaryDirectory(), home + "/tmp/");
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true),
        std::vector<std::string> { home + "/Documents" });
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSCachesDirectory, NSUserDomainMask, true),
        std::vector<std::string> { home + "/Library/Caches" });
    EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, false),
        std::vector<std::string> { "~/Documents" });
    EXPECT_TRUE(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSSystemDomainMask, true).empty());
    EXPECT_EQ(NSString::stringByExpandingTildeInPath("~/Documents/zozade"), home + "/Documents/zozade");
    for (const char* folder : { "Documents", "Library", "Library/Caches", "tmp" }) {
        bool isDirectory = false;
        EXPECT_TRUE(files.fileExistsAtPath(home + "/" + folder, &isDirectory)) << folder;
        EXPECT_TRUE(isDirectory) << folder;
    }
}

TEST_F(NSFileManagerTest, PathTexts)
{
    EXPECT_EQ(NSString::stringByAppendingPathComponent("/a/b/", "c"), "/a/b/c");
    EXPECT_EQ(NSString::stringByAppendingPathComponent("/a", "/c/"), "/a/c");
    EXPECT_EQ(NSString::stringByAppendingPathComponent("/", "c"), "/c");
    EXPECT_EQ(NSString::stringByAppendingPathComponent("", "c"), "c");
    EXPECT_EQ(NSString::lastPathComponent("/a/b.sqlite"), "b.sqlite");
    EXPECT_EQ(NSString::lastPathComponent("/a/b/"), "b");
    EXPECT_EQ(NSString::stringByDeletingLastPathComponent("/a/b"), "/a");
    EXPECT_EQ(NSString::stringByDeletingLastPathComponent("/a"), "/");
    EXPECT_EQ(NSString::pathExtension("/a/.QHMA.sqlite"), "sqlite");
    EXPECT_EQ(NSString::pathExtension("/a/.profile"), "");
}

TEST_F(NSFileManagerTest, FileOperationsReportErrorsAsValues)
{
    const auto root = sandbox.path();
    EXPECT_TRUE(files.createDirectoryAtPath(root / "x/y/z", true).hasValue());
    EXPECT_TRUE(files.createDirectoryAtPath(root / "x/y/z", true).hasValue()) << "an existing folder is fine";
    const Result<void> again = files.createDirectoryAtPath(root / "x/y/z", false);
    ASSERT_TRUE(again.hasError());
    EXPECT_EQ(again.error().code(), NSFileWriteFileExistsError);
    EXPECT_TRUE(files.createDirectoryAtPath(root / "missing/parent", false).hasError());

    ASSERT_TRUE(files.createFileAtPath(root / "x/file.txt", "hello"));
    EXPECT_EQ(files.contentsAtPath(root / "x/file.txt"), "hello");
    EXPECT_TRUE(files.createDirectoryAtPath(root / "x/file.txt", true).hasError()) << "a file is in the way";

    const Result<std::vector<std::string>> listed = files.contentsOfDirectoryAtPath(root / "x");
    ASSERT_TRUE(listed.hasValue());
    EXPECT_EQ(listed.value(), (std::vector<std::string> { "file.txt", "y" }));
    EXPECT_TRUE(files.contentsOfDirectoryAtPath(root / "nowhere").hasError());

    const Result<nlohmann::json> attributes = files.attributesOfItemAtPath(root / "x/file.txt");
    ASSERT_TRUE(attributes.hasValue());
    EXPECT_EQ(attributes.value().value(NSFileSize, 0), 5);
    EXPECT_EQ(attributes.value().value(NSFileType, ""), NSFileTypeRegular);
    EXPECT_GT(attributes.value().value(NSFileModificationDate, 0.0), 1.4e9);

    EXPECT_TRUE(files.moveItemAtPath(root / "x/file.txt", root / "moved.txt").hasValue());
    EXPECT_FALSE(files.fileExistsAtPath(root / "x/file.txt"));
    EXPECT_TRUE(files.removeItemAtPath(root / "x").hasValue());
    EXPECT_FALSE(files.fileExistsAtPath(root / "x"));
    const Result<void> missing = files.removeItemAtPath(root / "x");
    ASSERT_TRUE(missing.hasError());
    EXPECT_EQ(missing.error().code(), NSFileNoSuchFileError);
    EXPECT_EQ(missing.error().userInfo().value(NSFilePathErrorKey, ""), (root / "x").string());
}

TEST_F(NSFileManagerTest, AtomicWritesReplaceWholeFilesAndLeaveNoTemporaries)
{
    const auto report = sandbox.path() / "zozade";
    ASSERT_TRUE(NSData::writeToFile("first report", report, true));
    ASSERT_TRUE(NSData::writeToFile("second", report, true));
    EXPECT_EQ(NSData::dataWithContentsOfFile(report), "second");
    const std::string binary("\0\xFF\x01", 3);
    ASSERT_TRUE(NSData::writeToFile(binary, report, false));
    EXPECT_EQ(NSData::dataWithContentsOfFile(report), binary);

    const Result<void> refused
        = NSData::writeToFileOptions("x", report, NSDataWritingAtomic | NSDataWritingWithoutOverwriting);
    ASSERT_TRUE(refused.hasError());
    EXPECT_EQ(refused.error().code(), NSFileWriteFileExistsError);

    EXPECT_FALSE(NSData::writeToFile("x", sandbox.path() / "no/such/folder/file", true));
    EXPECT_FALSE(NSData::dataWithContentsOfFile(sandbox.path() / "absent"));
    EXPECT_FALSE(NSData::dataWithContentsOfFile(sandbox.path())) << "a folder is not a file";
    EXPECT_EQ(NSData::dataWithContentsOfFileOptions(sandbox.path() / "absent").error().code(),
        NSFileReadNoSuchFileError);

    const Result<std::vector<std::string>> listed = files.contentsOfDirectoryAtPath(sandbox.path());
    ASSERT_TRUE(listed.hasValue());
    for (const std::string& name : listed.value())
        EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

TEST_F(NSFileManagerTest, BundleFacts)
{
    auto bundle = NSBundle::create({ { "CFBundleShortVersionString", "1.2.0" }, { "CFBundleVersion", "120" },
        { "CFBundleURLTypes",
            nlohmann::json::array({ { { "CFBundleURLName", "natter" }, { "CFBundleURLSchemes", { "nt123", "nt456" } } },
                { { "CFBundleURLSchemes", { "kw789" } } }, "not a dictionary" }) } });
    EXPECT_EQ(bundle->objectForInfoDictionaryKey("CFBundleShortVersionString"), nlohmann::json("1.2.0"));
    EXPECT_FALSE(bundle->objectForInfoDictionaryKey("CFBundleDisplayName"));
    EXPECT_FALSE(bundle->bundleIdentifier());
    EXPECT_EQ(bundle->urlSchemes(), (std::vector<std::string> { "nt123", "nt456", "kw789" }));
}

} // namespace
