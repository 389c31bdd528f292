// KW's own reading of the forms the KW library leaves for it: share queries built by hand in the
// library's forms, the large-data record and the registry on the device's boards (written with the
// platform's keyed archiver under the class names and keys KW expects), and what it must refuse
// without crashing: broken Base64, a 1 MiB query, garbage and 20 MiB on a board, an archive that
// refers to itself.

#include <gtest/gtest.h>

#include "counterparts/kw/KWForms.h"
#include "platform/device/NSPropertyListSerialization.h"
#include "platform/phone/SimulatedPhone.h"
#include "tests/support/KWOnPhone.h"
#include "tests/support/TemporaryDirectory.h"

namespace {

using namespace counterparts::kw;
using fieldlark::test::binaryOf;
using fieldlark::test::TestPluginRecord;

using fieldlark::test::b64;

class KWFormsTest : public ::testing::Test {
protected:
    // The simulated phone keeps its files in a subfolder of the temporary directory, which is
    // created anew for each test.
    void SetUp() override
    {
        auto made = platform::SimulatedPhone::create(folder.path() / "device");
        ASSERT_TRUE(made.hasValue());
        phone = made.value();
    }
    // The phone is released here, before the fixture's members are destroyed, so the temporary
    // folder still exists when it goes.
    void TearDown() override { phone.reset(); }

    // This is only valid between SetUp and TearDown, while the phone is held.
    const platform::Device& device() const { return *phone->device(); }

    TemporaryDirectory folder;
    std::shared_ptr<platform::SimulatedPhone> phone;
};

TEST_F(KWFormsTest, Base64RoundTripsAndRefusesWhatIsNotBase64)
{
    // The lengths 0 to 4 cover every amount of padding: one trailing byte gives "==", two give
    // "=", and three give none. The Chinese text and the bytes with an embedded NUL check that any
    // byte passes through unchanged.
    for (const std::string& text :
        std::vector<std::string> { "", "f", "fo", "foo", "foob", "用户取消", std::string("\0\xff\x10", 3) }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(base64Encode(text), b64(text));
        EXPECT_EQ(base64Decode(b64(text)), text);
    }
    // The expected text contains a '+', so the encoder uses the standard Base64 alphabet.
    EXPECT_EQ(base64Encode("用户取消"), "55So5oi35Y+W5raI");
    // The refused inputs are characters outside the alphabet, a length that is not a multiple of
    // four, '=' in the middle, data after the padding, and three padding characters.
    for (const char* bad : { "@@@@", "abc", "ab=c", "%ZZ", "YQ==YQ==", "Y===" }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(base64Decode(bad), std::nullopt);
    }
}

TEST_F(KWFormsTest, QueryPiecesSplitAtTheFirstEqualsAndDecodeTheirEscapes)
{
    // When a key repeats, the last value wins (a is 2). Only the first '=' splits a piece, a piece
    // with no '=' is dropped, a broken escape is kept as it was written, and an empty value is
    // kept as an empty text.
    const auto query = readQuery("a=1&b&c=x=y&a=2&name=%E7%A6%BE%20%E5%B2%AD&raw=a%26b%3Dc%23d&broken=%ZZ&empty=");
    EXPECT_EQ(query.at("a"), "2");
    EXPECT_EQ(query.at("c"), "x=y");
    EXPECT_FALSE(query.count("b"));
    EXPECT_EQ(query.at("name"), "禾 岭");
    EXPECT_EQ(query.at("raw"), "a&b=c#d");
    EXPECT_EQ(query.at("broken"), "%ZZ");
    EXPECT_EQ(query.at("empty"), "");
}

// The forms of the share route, each built as the library builds it, read back by KW.
TEST_F(KWFormsTest, ShareQueriesOfTheLibrarysFormsReadBack)
{
    const std::string common = "src_type=app&version=1&callback_type=scheme&callback_name=KW41DADE0B";
    // When the query as a whole cannot be used (no query, or 1 MiB), fileType stays empty and
    // shareType is -1. A refused share otherwise still holds the fields that could be read, such
    // as the title "t" for the unknown file type.
    const struct {
        const char* name;
        std::string query;
        bool readable;
        std::string fileType;
        int shareType;
        std::optional<std::string> title;
        std::optional<std::string> text;
        std::optional<std::string> url;
        std::optional<uint64_t> cflag;
    } cases[] = {
        { "news to a friend",
            common + "&file_type=news&objectlocation=pasteboard&title=" + b64("注册栖槐账号")
                + "&description=" + b64("网购") + "&url=" + b64("http://p.fieldlark.test/r?a=1&b=2")
                + "&thirdAppDisplayName=" + b64("禾岭通") + "&shareType=0&generalpastboard=1&cflag=0",
            true, "news", 0, "注册栖槐账号", std::nullopt, "http://p.fieldlark.test/r?a=1&b=2", 0 },
        { "news to Orchard", common + "&file_type=news&title=" + b64("t") + "&url=" + b64("http://x") + "&shareType=1",
            true, "news", 1, "t", std::nullopt, "http://x", std::nullopt },
        { "text", common + "&file_type=text&file_data=" + b64("一段文字") + "&shareType=0", true, "text", 0,
            std::nullopt, "一段文字", std::nullopt, std::nullopt },
        { "url with a preview address and cflag 8",
            common + "&file_type=url&url=" + b64("http://x") + "&previewimageUrl=" + b64("http://img")
                + "&shareType=0&cflag=8",
            true, "url", 0, std::nullopt, std::nullopt, "http://x", 8 },
        { "Base64 with its plus sign escaped", common + "&file_type=news&title=55So5oi35Y%2BW5raI&shareType=0", true,
            "news", 0, "用户取消", std::nullopt, std::nullopt, std::nullopt },
        { "raw values escaped",
            common + "&file_type=news&title=" + b64("禾 岭") + "&fileName=a%26b%3Dc%23d&shareType=0", true, "news", 0,
            "禾 岭", std::nullopt, std::nullopt, std::nullopt },
        { "unknown file type", common + "&file_type=unknown&title=" + b64("t") + "&shareType=0", false, "unknown", 0,
            "t", std::nullopt, std::nullopt, std::nullopt },
        { "title not Base64", common + "&file_type=news&title=@@@&shareType=0", false, "news", 0, std::nullopt,
            std::nullopt, std::nullopt, std::nullopt },
        { "title not UTF-8", common + "&file_type=news&title=" + b64("\xff\xfe") + "&shareType=0", false, "news", 0,
            std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { "title broken escape", common + "&file_type=news&title=%ZZ&shareType=0", false, "news", 0, std::nullopt,
            std::nullopt, std::nullopt, std::nullopt },
        { "text without data", common + "&file_type=text&shareType=0", false, "text", 0, std::nullopt, std::nullopt,
            std::nullopt, std::nullopt },
        { "no query", "", false, "", -1, std::nullopt, std::nullopt, std::nullopt, std::nullopt },
        { "a 1 MiB query", common + "&file_type=news&title=" + std::string(1024 * 1024, 'A'), false, "", -1,
            std::nullopt, std::nullopt, std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto share = readShare(c.query);
        // On failure the share's view is printed, to show which field made it unreadable.
        EXPECT_EQ(share.readable(), c.readable) << share.view().dump();
        EXPECT_EQ(share.fileType, c.fileType);
        EXPECT_EQ(share.shareType, c.shareType);
        EXPECT_EQ(share.title, c.title);
        EXPECT_EQ(share.text, c.text);
        EXPECT_EQ(share.url, c.url);
        EXPECT_EQ(share.cflag, c.cflag);
        // Even the 1 MiB query is expected to give back the callback name, although its file type
        // and share type are not read.
        if (!c.query.empty()) {
            EXPECT_EQ(share.callbackName, std::optional<std::string>("KW41DADE0B"));
        }
        // fileName is a raw field, so it is escape-decoded once and not Base64-decoded.
        if (c.query.find("fileName=") != std::string::npos) {
            EXPECT_EQ(share.query.at("fileName"), "a&b=c#d");
        }
    }
}

TEST_F(KWFormsTest, LargeDataComesFromTheBoardTheQueryNames)
{
    // The text is 12 bytes starting with the PNG signature, which is where the size 12 below comes
    // from.
    const std::string png("\x89PNG\r\n\x1a\nrest", 12);
    // The two calls leave different records on the general board and the named board. With
    // generalpastboard=1 the general one is read; without it, the named one.
    fieldlark::test::leaveLargeData(device(), { { "previewimagedata", binaryOf(png) } }, true);
    fieldlark::test::leaveLargeData(device(), { { "file_data", binaryOf("named") } }, false);
    const std::string query = "file_type=news&title=" + b64("t") + "&objectlocation=pasteboard&shareType=0";

    const auto general = readShare(query + "&generalpastboard=1");
    EXPECT_TRUE(general.readable()) << general.view().dump();
    EXPECT_EQ(general.largeData.board, "general");
    EXPECT_EQ(general.previewImageData, png);
    // The sizes field reports the byte count of each key read from the board.
    EXPECT_EQ(general.view()["largeData"]["sizes"], nlohmann::json({ { "previewimagedata", 12 } }));

    const auto named = readShare(query);
    EXPECT_EQ(named.largeData.board, "named");
    EXPECT_EQ(named.largeData.state, "read");
    EXPECT_EQ(named.previewImageData, std::nullopt);
    EXPECT_EQ(named.largeData.data.at("file_data"), "named");
}

TEST_F(KWFormsTest, AHostileLargeDataBoardReadsAsUnreadable)
{
    // This is a valid keyed archive, but its root is an array rather than the dictionary that the
    // large data has to be.
    auto listArchive = platform::NSKeyedArchiver::archivedDataWithRootObject(nlohmann::json::array({ 1, 2 }));
    ASSERT_TRUE(listArchive.hasValue());
    auto plainList
        = platform::NSPropertyListSerialization::dataWithPropertyList({ { "previewimagedata", binaryOf("x") } },
            platform::NSPropertyListBinaryFormat_v1_0);
    ASSERT_TRUE(plainList.hasValue());
    // An array that holds itself: reading it must end.
    auto cycle = platform::NSPropertyListSerialization::
        dataWithPropertyList({ { "$archiver", "NSKeyedArchiver" }, { "$version", 100000 },
                                 { "$top", { { "root", { { "CF$UID", 1 } } } } },
                                 { "$objects",
                                     { "$null",
                                         { { "NS.objects", { { { "CF$UID", 1 } } } },
                                             { "$class", { { "CF$UID", 2 } } } },
                                         { { "$classname", "NSArray" },
                                             { "$classes", { "NSArray", "NSObject" } } } } } },
            platform::NSPropertyListBinaryFormat_v1_0);
    ASSERT_TRUE(cycle.hasValue());
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "garbage", "this is not an archive" },
        { "an archive of a list", listArchive.value() },
        { "a property list that is no archive", plainList.value() },
        { "an archive holding itself", cycle.value() },
        { "20 MiB", std::string(20 * 1024 * 1024, '\0') },
    };
    // Each case replaces the bytes on the general board before reading, so the cases do not affect
    // one another.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fieldlark::test::leaveLargeDataBytes(device(), c.bytes, true);
        const auto share = readShare(
            "file_type=news&title=" + b64("t") + "&objectlocation=pasteboard&shareType=0&generalpastboard=1");
        EXPECT_EQ(share.largeData.state, "unreadable");
        EXPECT_FALSE(share.readable());
        EXPECT_EQ(share.previewImageData, std::nullopt);
    }
}

TEST_F(KWFormsTest, TheRegistryListsEachReadableRecord)
{
    // With no registry left on the device, the state is "none", which is not the same as
    // "unreadable".
    EXPECT_EQ(readRegistry().state, "none");
    TestPluginRecord application;
    application.scheme = "KW41DADE0B";
    application.displayName = "禾岭通";
    application.bundleIdentifier = "com.test.fieldlarkmgr";
    application.iconFiles = { { "Icon.png", "small" }, { "Icon@2x.png", "larger" } };
    TestPluginRecord old;
    old.apiVersion = 0;
    old.scheme = "KW00000001";
    fieldlark::test::leaveRegistry(device(), { application, old });

    const auto registry = readRegistry();
    EXPECT_EQ(registry.state, "read");
    ASSERT_EQ(registry.applications.size(), 2u);
    const auto& read = registry.applications[0];
    // The apiVersion 1 and version "100" are read back even though the test did not set them on
    // this record.
    EXPECT_EQ(read.apiVersion, 1);
    EXPECT_EQ(read.scheme, "KW41DADE0B");
    EXPECT_EQ(read.displayName, "禾岭通");
    EXPECT_EQ(read.bundleIdentifier, "com.test.fieldlarkmgr");
    EXPECT_EQ(read.version, "100");
    EXPECT_EQ(read.iconFiles, application.iconFiles);
    // Below the first version a record carries nothing KW relies on.
    EXPECT_EQ(registry.applications[1].apiVersion, 0);
    // The record with apiVersion 0 is still listed, but with an empty scheme, even though one was
    // written.
    EXPECT_EQ(registry.applications[1].scheme, "");

    auto board = platform::UIPasteboard::pasteboardWithNameOnDevice(device(), registryBoard, true);
    // Once the registry board holds garbage, the whole registry reads as unreadable and lists no
    // applications.
    board->setData("garbage", registryBoard);
    EXPECT_EQ(readRegistry().state, "unreadable");
    EXPECT_TRUE(readRegistry().applications.empty());
}

TEST_F(KWFormsTest, TheAnswerAddressCarriesTheErrorAndItsDescriptionInBase64)
{
    // Without a description, the address carries only the error. With one, the Base64 '+' stays as
    // it is and is not escaped.
    EXPECT_EQ(answerAddress("KW41DADE0B", 0, std::nullopt), "KW41DADE0B://response_from_kw?error=0");
    EXPECT_EQ(answerAddress("KW41DADE0B", -4, std::string("用户取消")),
        "KW41DADE0B://response_from_kw?error=-4&error_description=55So5oi35Y+W5raI");
}

} // namespace
