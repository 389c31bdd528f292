/*
 * Tests the crash report CatchCrash builds: its line layout, the UUID, 64-bit flag and CPU subtype
 * read from the executable image's Mach-O header, the file it writes and the body it posts. Fake
 * images are installed with LoadedImages::setImagesForTesting and removed in TearDown. Headers are
 * built by LoadedImages::machHeader and then damaged word by word, to check that malformed load
 * commands read as an absent UUID. A final test checks DeviceType's mapping from machine
 * identifier to model name.
 */
#include "Common/crash/CatchCrash.h"

#include <gtest/gtest.h>

#include "Common/crash/DeviceType.h"
#include "Common/models/ExceptionModel.h"
#include "platform/device/LoadedImages.h"
#include "platform/foundation/DeviceFacts.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/Utf8.h"
#include "tests/support/FreshApplicationContext.h"

namespace {

using platform::LoadedImage;
using platform::LoadedImages;
using platform::MachHeaderFields;

constexpr std::array<std::uint8_t, 16> kReportTestUUID
    = { 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF };
constexpr char kReportTestUUIDText[] = "12345678-9ABC-DEF0-0123-456789ABCDEF";

// Fills in the fixed test UUID unless the caller gave one, so expected lines can name
// kReportTestUUIDText.
std::string reportTestHeader(MachHeaderFields fields)
{
    if (!fields.uuid)
        fields.uuid = kReportTestUUID;
    return LoadedImages::machHeader(fields);
}

// Writes a 32-bit word in the phone's byte order over the header's bytes at `offset`.
std::string reportTestWithWord(std::string header, std::size_t offset, std::uint32_t word)
{
    // Least significant byte first: shift 0 writes offset, shift 8 writes offset + 1, and so on up
    // to offset + 3.
    for (int shift = 0; shift < 32; shift += 8)
        header[offset + shift / 8] = static_cast<char>((word >> shift) & 0xff);
    return header;
}

// Used ahead of the executable in some cases to show the report skips images whose file type is a
// library.
LoadedImage reportTestLibrary()
{
    MachHeaderFields library;
    library.fileType = LoadedImages::MH_DYLIB;
    return { "/usr/lib/libSystem.B.dylib", reportTestHeader(library) };
}

class CatchCrashReportTest : public ::testing::Test {
protected:
    // Installed images would otherwise carry over into later tests that expect the real loaded
    // images.
    void TearDown() override { LoadedImages::resetForTesting(); }

    // The three facts the report takes from the images, as its lines show them.
    static std::string imageLines(const std::string& report)
    {
        // Keeps the first line, the UUID line, and everything from "is64Bit:" on, joined by "|",
        // so the exception lines between them do not affect the comparison.
        const auto uuidEnd = report.find('\n');
        const auto flag = report.find("is64Bit:");
        return report.substr(0, uuidEnd) + "|" + report.substr(flag);
    }

    // Held for the whole test, so each test runs against a fresh application context.
    FreshApplicationContext application;
};

} // namespace

TEST_F(CatchCrashReportTest, TheReportTextIsLaidOutLineByLine)
{
    LoadedImages::setImagesForTesting({ { "/var/mobile/fieldlark", reportTestHeader({}) }, reportTestLibrary() });
    const std::string report = CatchCrash::reportText("NSRangeException", "index 3 beyond bounds [0 .. 1]",
        { "0   fieldlark main + 12", "frame" });
    // Stack entries containing blanks are quoted and others are not, entries are separated by a
    // comma and a newline, and the name and reason lines use a full-width colon.
    EXPECT_EQ(report,
        std::string("UUID:") + kReportTestUUIDText
            + "\n Exception name：NSRangeException\n Exception reason：index 3 beyond bounds [0 .. 1]\n"
              "Exception stack：(\n    \"0   fieldlark main + 12\",\n    frame\n)\n \nis64Bit:NO \n\n"
              "bulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n");
    // No stack at all reads as an absent value.
    EXPECT_NE(CatchCrash::reportText("n", "r", {}).find("Exception stack：(null)\n"), std::string::npos);
}

TEST_F(CatchCrashReportTest, TheExecutableImageDecidesUUIDFlagAndSubtype)
{
    MachHeaderFields wide;
    wide.is64Bit = true;
    MachHeaderFields withoutUUID;
    MachHeaderFields subtype13;
    subtype13.cpuSubtype = 13;
    MachHeaderFields armv7s;
    armv7s.cpuSubtype = 11;
    const std::string plain = reportTestHeader({});
    // The walk starts after the 28-byte header: the text segment's command, then LC_UUID.
    const std::size_t firstCommandSize = 28 + 4;

    struct Case {
        const char* name;
        std::vector<LoadedImage> images;
        std::string expected;
    };
    std::string noUUIDHeader = LoadedImages::machHeader(withoutUUID);
    // Only the executable image counts; with none, both UUID and subtype read (null), and a
    // byte-swapped 64-bit magic still reads as 64-bit. firstCommandSize is 28 + 4, the first
    // command's size field just past the 32-bit header and its type word. A size of 0 there, a
    // size of 4 (smaller than the command's own head), a size past the image, or a command count
    // of 1000 at offset 16 all end the walk without a UUID. A 20-byte header still names its
    // subtype, but a 10-byte one does not.
    const Case cases[] = {
        { "the executable after a library", { reportTestLibrary(), { "app", plain } },
            std::string("UUID:") + kReportTestUUIDText + "|is64Bit:NO \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n" },
        { "no executable image", { reportTestLibrary() }, "UUID:(null)|is64Bit:NO \n\nbulidCupsubtype:(null) \n" },
        { "no image at all", {}, "UUID:(null)|is64Bit:NO \n\nbulidCupsubtype:(null) \n" },
        { "no UUID command", { { "app", noUUIDHeader } },
            "UUID:(null)|is64Bit:NO \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n" },
        { "64-bit magic", { { "app", reportTestHeader(wide) } },
            std::string("UUID:") + kReportTestUUIDText + "|is64Bit:YES \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n" },
        { "swapped 64-bit magic", { { "app", reportTestWithWord(reportTestHeader(wide), 0, 0xcffaedfe) } },
            std::string("UUID:") + kReportTestUUIDText + "|is64Bit:YES \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n" },
        { "subtype 13 has no name", { { "app", reportTestHeader(subtype13) } },
            std::string("UUID:") + kReportTestUUIDText + "|is64Bit:NO \n\nbulidCupsubtype:(null) \n" },
        { "another named subtype", { { "app", reportTestHeader(armv7s) } },
            std::string("UUID:") + kReportTestUUIDText + "|is64Bit:NO \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7S \n" },
        { "a zero command size", { { "app", reportTestWithWord(plain, firstCommandSize, 0) } },
            "UUID:(null)|is64Bit:NO \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n" },
        { "a command size below its head", { { "app", reportTestWithWord(plain, firstCommandSize, 4) } },
            "UUID:(null)|is64Bit:NO \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n" },
        { "a command size past the image", { { "app", reportTestWithWord(plain, firstCommandSize, 0xfffffff0) } },
            "UUID:(null)|is64Bit:NO \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n" },
        { "more commands counted than there are", { { "app", reportTestWithWord(noUUIDHeader, 16, 1000) } },
            "UUID:(null)|is64Bit:NO \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n" },
        { "a UUID command cut short", { { "app", plain.substr(0, plain.size() - 6) } },
            "UUID:(null)|is64Bit:NO \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n" },
        { "a header shorter than its own size", { { "app", plain.substr(0, 20) } },
            "UUID:(null)|is64Bit:NO \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n" },
        { "a header too short to name its type", { { "app", plain.substr(0, 10) } },
            "UUID:(null)|is64Bit:NO \n\nbulidCupsubtype:(null) \n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadedImages::setImagesForTesting(c.images);
        EXPECT_EQ(imageLines(CatchCrash::reportText("n", "r", { "0 frame" })), c.expected);
    }
}

TEST_F(CatchCrashReportTest, ThePhonesOwnImagesCarryThisBuildsUUID)
{
    // With no test images the report reads the test program's own image, so the expected UUID is
    // built the same way: uppercase hex with dashes before bytes 4, 6, 8 and 10.
    const auto uuid = LoadedImages::buildUUID();
    ASSERT_TRUE(uuid) << "the test program is linked with a build-id";
    std::string expected = "UUID:";
    for (std::size_t byte = 0; byte < uuid->size(); ++byte) {
        if (byte == 4 || byte == 6 || byte == 8 || byte == 10)
            expected += '-';
        expected += platform::NSString::stringWithFormat("%02X", static_cast<unsigned>((*uuid)[byte]));
    }
    EXPECT_EQ(imageLines(CatchCrash::reportText("n", "r", { "0 frame" })),
        expected + "|is64Bit:NO \n\nbulidCupsubtype:CPU_SUBTYPE_ARM_V7 \n");
}

TEST_F(CatchCrashReportTest, AReportIsWrittenAsValidUTF8AndTheLastCrashWins)
{
    const std::string path = CatchCrash::reportFilePath();
    platform::NSLogCapture log;
    // The name and reason carry invalid UTF-8 bytes; the two find checks below expect each one to
    // be written as U+FFFD.
    const platform::NSException damaged("Bad\xC3Name", "reason \xFF\xFE end");
    CatchCrash::writeReport(path, damaged);
    auto written = platform::NSData::dataWithContentsOfFile(path);
    ASSERT_TRUE(written);
    EXPECT_TRUE(platform::detail::isValidUtf8(*written));
    EXPECT_NE(written->find(" Exception name：Bad\uFFFDName\n"), std::string::npos) << *written;
    EXPECT_NE(written->find(" Exception reason：reason \uFFFD\uFFFD end\n"), std::string::npos) << *written;
    // Writing the report also logs it, behind the "exceptionInfo:" prefix.
    EXPECT_TRUE(log.contains("exceptionInfo:UUID:"));

    // Text built before the second write is compared with the whole file, so the second report
    // replaces the first rather than being appended to it.
    const auto second = CatchCrash::reportText("std::out_of_range", "second", {});
    CatchCrash::writeReport(path, platform::NSException("std::out_of_range", "second"));
    EXPECT_EQ(platform::NSData::dataWithContentsOfFile(path), second);
    // The atomic write leaves no temporary file beside the report.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()),
                  std::filesystem::directory_iterator()),
        1);
}

TEST_F(CatchCrashReportTest, TheBodyListsTheRecordInDeclaredOrderWithoutEscaping)
{
    ExceptionModel model;
    model.totalexceptionMsg = "UUID:X\n reason：a&b=c %20\n";
    model.exceptionMsg = "禾岭通 V1.0.0 CrashInfo";
    model.packageName = "com.test.fieldlarkmgr";
    model.deviceId = "abc";
    model.exceptionType = "1";
    model.deviceName = "iPhone 5s (A1457/A1518/A1528/A1530)";
    model.osName = "iPhone OS";
    model.osVersion = "8.1.2";
    model.appName = "禾岭通";
    model.appVersion = "1.0.0";
    model.deviceScreen = "320_568";
    model.createTimeL = 1767225600123;
    // Fields are joined as &name=value in the model's declared order with no percent encoding, so
    // &, = and %20 inside values stay as written, and the unset userName prints <null>.
    EXPECT_EQ(CatchCrash::postStringWithModel(model),
        "&totalexceptionMsg=UUID:X\n reason：a&b=c %20\n&exceptionMsg=禾岭通 V1.0.0 CrashInfo"
        "&packageName=com.test.fieldlarkmgr&deviceId=abc&exceptionType=1"
        "&deviceName=iPhone 5s (A1457/A1518/A1528/A1530)&osName=iPhone OS&osVersion=8.1.2&appName=禾岭通"
        "&appVersion=1.0.0&deviceScreen=320_568&createTimeL=1767225600123&userName=<null>");
}

TEST(DeviceTypeTest, EachKnownModelHasItsNameAndAnUnknownOneKeepsItsIdentifier)
{
    // The names are written out again on purpose: a table checked against itself catches no typo.
    const std::pair<const char*, const char*> cases[] = {
        { "iPhone1,1", "iPhone 2G (A1203)" },
        { "iPhone1,2", "iPhone 3G (A1241/A1324)" },
        { "iPhone2,1", "iPhone 3GS (A1303/A1325)" },
        { "iPhone3,1", "iPhone 4 (A1332)" },
        { "iPhone3,2", "iPhone 4 (A1332)" },
        { "iPhone3,3", "iPhone 4 (A1349)" },
        { "iPhone4,1", "iPhone 4S (A1387/A1431)" },
        { "iPhone5,1", "iPhone 5 (A1428)" },
        { "iPhone5,2", "iPhone 5 (A1429/A1442)" },
        { "iPhone5,3", "iPhone 5c (A1456/A1532)" },
        { "iPhone5,4", "iPhone 5c (A1507/A1516/A1526/A1529)" },
        { "iPhone6,1", "iPhone 5s (A1453/A1533)" },
        { "iPhone6,2", "iPhone 5s (A1457/A1518/A1528/A1530)" },
        { "iPhone7,1", "iPhone 6 Plus (A1522/A1524)" },
        { "iPhone7,2", "iPhone 6 (A1549/A1586)" },
        { "iPod1,1", "iPod Touch 1G (A1213)" },
        { "iPod2,1", "iPod Touch 2G (A1288)" },
        { "iPod3,1", "iPod Touch 3G (A1318)" },
        { "iPod4,1", "iPod Touch 4G (A1367)" },
        { "iPod5,1", "iPod Touch 5G (A1421/A1509)" },
        { "iPad1,1", "iPad 1G (A1219/A1337)" },
        { "iPad2,1", "iPad 2 (A1395)" },
        { "iPad2,2", "iPad 2 (A1396)" },
        { "iPad2,3", "iPad 2 (A1397)" },
        { "iPad2,4", "iPad 2 (A1395+New Chip)" },
        { "iPad2,5", "iPad Mini 1G (A1432)" },
        { "iPad2,6", "iPad Mini 1G (A1454)" },
        { "iPad2,7", "iPad Mini 1G (A1455)" },
        { "iPad3,1", "iPad 3 (A1416)" },
        { "iPad3,2", "iPad 3 (A1403)" },
        { "iPad3,3", "iPad 3 (A1430)" },
        { "iPad3,4", "iPad 4 (A1458)" },
        { "iPad3,5", "iPad 4 (A1459)" },
        { "iPad3,6", "iPad 4 (A1460)" },
        { "iPad4,1", "iPad Air (A1474)" },
        { "iPad4,2", "iPad Air (A1475)" },
        { "iPad4,3", "iPad Air (A1476)" },
        { "iPad4,4", "iPad Mini 2G (A1489)" },
        { "iPad4,5", "iPad Mini 2G (A1490)" },
        { "iPad4,6", "iPad Mini 2G (A1491)" },
        { "i386", "iPhone Simulator" },
        { "x86_64", "iPhone Simulator" },
        { "iPhone9,9", "iPhone9,9" },
        { "", "" },
    };
    // Each identifier is set as the current machine before the model is asked for; unknown
    // identifiers, the empty one included, come back unchanged.
    for (const auto& [machine, name] : cases) {
        SCOPED_TRACE(machine);
        auto facts = platform::DeviceFacts::current();
        facts.machine = machine;
        platform::DeviceFacts::setCurrent(facts);
        EXPECT_EQ(DeviceType::getCurrentDeviceModel(), name);
    }
    // Restores the real device facts so later tests do not see the last identifier set here.
    platform::DeviceFacts::resetForTesting();
}
