// The share side's records and codecs on their own: the archives' keys and class names as the
// platform's property lists hold them, the lenient Base64, the presence reply, the log's trimming,
// the common-content dictionary and the fitting of a preview into 140 × 140.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/device/Bitmap.h"
#include "platform/device/NSPropertyListSerialization.h"
#include "platform/foundation/NSPathUtilities.h"
#include "src/KWApi/KWApiCommonContentObject.h"
#include "src/KWApi/KWApiExtendObject.h"
#include "src/KWApi/KWApiLog.h"
#include "src/KWApi/KWApiMessage.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/KWApiTask.h"
#include "src/KWApi/KWOpenApiUtility.h"
#include "tests/support/FreshApplicationContext.h"

namespace KWShareRecordsTesting {

class KWShareRecordsTest : public ::testing::Test {
protected:
    // Gives each test a fresh application context of its own.
    FreshApplicationContext application;
};

// The archive as the platform's property list: the root object's fields with each UID resolved
// to its plain value, and its class name.
struct ArchivedObject {
    std::string className;
    // When the bytes are not a property list, `className` stays empty and `fields` stays an empty
    // object.
    nlohmann::json fields = nlohmann::json::object();
};

// Resolves only one level. The root is found through `$top.root`'s UID. Its `$class` UID leads to
// the `$classname` of that entry, and every other value that is a `{"CF$UID": n}` dictionary is
// replaced by `$objects[n]`. For example, root `{"title": {"CF$UID": 3}}` with `$objects[3] = "t"`
// gives `fields["title"] = "t"`.
ArchivedObject readArchive(const std::string& bytes)
{
    ArchivedObject read;
    auto plist = platform::NSPropertyListSerialization::propertyListWithData(bytes);
    if (!plist.hasValue())
        return read;
    const auto& archive = plist.value();
    const auto& objects = archive["$objects"];
    const auto uidIndex = [](const nlohmann::json& uid) -> std::size_t {
        // A value that is not a UID dictionary falls back to index 0.
        return uid.is_object() && uid.contains("CF$UID") ? uid["CF$UID"].get<std::size_t>() : 0;
    };
    const auto& root = objects[uidIndex(archive["$top"]["root"])];
    for (const auto& [key, value] : root.items()) {
        if (key == "$class") {
            read.className = objects[uidIndex(value)]["$classname"].get<std::string>();
            continue;
        }
        read.fields[key] = value.is_object() && value.contains("CF$UID") ? objects[uidIndex(value)] : value;
    }
    return read;
}

// Anything other than binary gives an empty string, so reading it as an archive yields an empty
// class name and no fields, and the comparisons then fail visibly.
std::string bytes(const nlohmann::json& value)
{
    if (!value.is_binary())
        return {};
    return std::string(value.get_binary().begin(), value.get_binary().end());
}

} // namespace KWShareRecordsTesting

using namespace KWShareRecordsTesting;

// Each object is wrapped in a message of type 7. The outer archive must name `KWApiMessage` and
// carry the inner object as a nested archive of its own, whose root is `KWApiObjectCoderImpl` with
// the KW-facing `objectType`. That archive's keys are compared with the expected set exactly.
TEST_F(KWShareRecordsTest, ArchivesCarryTheClassNamesAndKeysKWReads)
{
    // Registers the archive class names before anything is archived or unarchived.
    registerKWApiArchiveClasses();
    struct Case {
        const char* name;
        std::shared_ptr<KWApiObject> object;
        std::string objectType;
        std::vector<std::string> keys;
    };
    auto tribe = KWApiGroupTribeImageObject::objectWithData(std::string("d"), std::string("p"), std::string("t"),
        std::string("s"));
    tribe->setBid(std::string("5"));
    auto pay = KWApiPayObject::objectWithOrderNo(std::string("1"), std::string("2"));
    pay->setTitle(std::string("t"));
    // A `bid` and a `cflag` of 8 are set, yet neither key appears in the expected lists, and the
    // `cflag` must read 0 after the round trip.
    pay->setCflag(8);
    // The written `objectType` can differ from the C++ type: a group tribe is written as an image,
    // a file as an extend object, and a pay object as a plain object.
    const Case cases[] = {
        { "news",
            KWApiNewsObject::objectWithURL(platform::NSURL::URLWithString("http://a.test/"), std::string("t"),
                std::string("d"), std::string("p")),
            "KWApiNewsObject",
            { "objectType", "ApiVersion", "title", "description", "targetContentType", "url", "previewImageData" } },
        { "text", KWApiTextObject::objectWithText(std::string("x")), "KWApiTextObject",
            { "objectType", "ApiVersion", "text" } },
        { "group tribe as an image", tribe, "KWApiImageObject",
            { "objectType", "ApiVersion", "title", "description", "data", "previewImageData" } },
        { "file as an extend object",
            KWApiFileObject::objectWithData(std::string("d"), std::nullopt, std::nullopt, std::nullopt),
            "KWApiExtendObject", { "objectType", "ApiVersion", "data" } },
        { "pay as a plain object", pay, "KWApiObject", { "objectType", "ApiVersion", "title" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = KWApiMessage::messageWithObject(c.object, 7);
        auto archived = platform::NSKeyedArchiver::archivedDataWithRootObject(
            std::static_pointer_cast<const platform::NSCoding>(message));
        ASSERT_TRUE(archived.hasValue());
        const auto outer = readArchive(archived.value());
        EXPECT_EQ(outer.className, "KWApiMessage");
        EXPECT_EQ(outer.fields["ApiVersion"], 1);
        EXPECT_EQ(outer.fields["type"], 7);
        const auto inner = readArchive(bytes(outer.fields["object"]));
        EXPECT_EQ(inner.className, "KWApiObjectCoderImpl");
        EXPECT_EQ(inner.fields["objectType"], c.objectType);
        // `nlohmann::json` objects iterate their keys in sorted order by default, so sorting
        // `expected` is enough for an exact comparison.
        std::vector<std::string> keys;
        for (const auto& [key, value] : inner.fields.items())
            keys.push_back(key);
        auto expected = c.keys;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected);

        // Read back: the class named, the fields it has, and never the control flags.
        const auto back = platform::NSKeyedUnarchiver::unarchivedObjectOfClass<KWApiMessage>(archived.value(),
            { "KWApiMessage" }, kKWApiArchiveMaxBytes);
        ASSERT_TRUE(back);
        ASSERT_TRUE(back->object());
        // The class name the decoder records equals the `objectType` that was written.
        EXPECT_EQ(KWApiObjectCoderImpl::archivedClassName(*back->object()), c.objectType);
        EXPECT_EQ(back->object()->cflag(), 0u);
        EXPECT_EQ(back->object()->title(), c.object->title());
    }
    // Round trip for the tribe alone: it must come back as exactly `KWApiImageObject`, not as a
    // subclass.
    const auto back = platform::NSKeyedUnarchiver::unarchivedObjectOfClass<
        KWApiMessage>(platform::NSKeyedArchiver::archivedDataWithRootObject(
                          std::static_pointer_cast<const platform::NSCoding>(KWApiMessage::messageWithObject(tribe)))
                          .value(),
        { "KWApiMessage" }, kKWApiArchiveMaxBytes);
    ASSERT_TRUE(back);
    EXPECT_TRUE(isExactly<KWApiImageObject>(back->object().get())) << "a plain image, without bid";
}

TEST_F(KWShareRecordsTest, Base64IsStrictWhenWrittenAndLenientWhenRead)
{
    EXPECT_EQ(KWOpenApiUtility::base64EncodedStringWithData(""), "");
    EXPECT_EQ(KWOpenApiUtility::base64EncodedStringWithData("ab"), "YWI=");
    // The input mixes multibyte UTF-8 characters with a space; two padding characters close it.
    EXPECT_EQ(KWOpenApiUtility::base64EncodedStringWithUTF8String(std::string("禾 岭")), "56a+IOWyrQ==");
    EXPECT_FALSE(KWOpenApiUtility::base64EncodedStringWithUTF8String(std::nullopt));
    const struct {
        const char* name;
        std::string text;
        // nullopt marks input that must be rejected as a whole rather than partly decoded.
        std::optional<std::string> data;
    } cases[] = {
        { "plain", "YWJj", std::string("abc") },
        { "one pad", "YWI=", std::string("ab") },
        { "two pads", "YQ==", std::string("a") },
        { "breaks, blanks and percents skipped", "Y W\nI%=", std::string("ab") },
        { "nothing counts", "@@@", std::nullopt },
        { "not a multiple of four", "YWJ", std::nullopt },
        { "escape remains", "%ZZ", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KWOpenApiUtility::dataWithBase64EncodedString(c.text), c.data);
    }
    EXPECT_FALSE(KWOpenApiUtility::UTF8StringWithBase64String("/w==")) << "0xFF is not UTF-8";
}

TEST_F(KWShareRecordsTest, ThePresenceReplyIsReadPieceByPiece)
{
    const std::vector<std::string> uins = { "10002", "10003" };
    // Each number is followed by ':' after a fixed "Type=1&" prefix.
    EXPECT_EQ(KWOpenApiUtility::urlStringWithKWUinsArray({ "111", "222" }),
        "http://kwpresence.fieldlark.test/getonline?Type=1&111:222:");
    // '&', '=' and '#' are percent-escaped, so "1&x=2#" becomes "1%26x%3D2%23" and cannot split
    // the query.
    EXPECT_EQ(KWOpenApiUtility::urlStringWithKWUinsArray({ "1&x=2#" }),
        "http://kwpresence.fieldlark.test/getonline?Type=1&1%26x%3D2%23:");
    // Pieces end at ';' and pair with the numbers by position. "online_st=1" gives "YES",
    // "online_st=0" gives "NO", and any other state gives no entry but still uses up its position.
    // Pieces beyond the count of numbers, pieces shorter than eleven characters, and a reply with
    // no ';' all add nothing.
    const struct {
        const char* name;
        std::optional<std::string> reply;
        nlohmann::json dictionary;
    } cases[] = {
        { "both", std::string("online_st=1;online_st=0;"), { { "10002", "YES" }, { "10003", "NO" } } },
        { "no semicolon", std::string("online_st=1"), nlohmann::json::object() },
        { "pieces under eleven characters", std::string("online=1;x;"), nlohmann::json::object() },
        { "other states", std::string("online_st=2;online_st=1;"), { { "10003", "YES" } } },
        { "more pieces than numbers", std::string("online_st=1;online_st=1;online_st=1;online_st=0;"),
            { { "10002", "YES" }, { "10003", "YES" } } },
        { "a megabyte", std::string(1 << 20, ';'), nlohmann::json::object() },
        { "not UTF-8", std::nullopt, nlohmann::json::object() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KWOpenApiUtility::dictionaryWithReturnString(c.reply, uins), c.dictionary);
    }
}

// An existing log over 1,048,576 bytes keeps only its last 524,288 bytes; a log of exactly that
// size is kept whole. The new entry always follows the kept part: a "BEGIN LOG ON" header, a
// "-KWAPI-" line tagged with the calling file, and the message with `%@` filled in.
TEST_F(KWShareRecordsTest, TheLogIsCutOnlyPastOneMebibyte)
{
    const struct {
        const char* name;
        std::size_t size;
        bool cut;
    } cases[] = {
        { "one byte over", 1048577, true },
        { "exactly one mebibyte", 1048576, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is a process of its own, whose first line opens the file.
        FreshApplicationContext process;
        const auto folder
            = std::filesystem::path(platform::NSSearchPathForDirectoriesInDomains(platform::NSDocumentDirectory,
                platform::NSUserDomainMask, true)
                                        .front());
        std::filesystem::create_directories(folder);
        std::string old;
        for (std::size_t i = 0; old.size() < c.size; ++i)
            old += std::to_string(i % 10);
        old.resize(c.size);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // logging starts.
        std::ofstream(folder / "KWApi.log", std::ios::binary) << old;
        KWAPI_LOG("param error: %@", std::string("title is nil"));
        std::ifstream in(folder / "KWApi.log", std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // For 1,048,577 bytes, this keeps `old.substr(524289)`.
        const std::string kept = c.cut ? old.substr(old.size() - 524288) : old;
        ASSERT_GE(now.size(), kept.size());
        EXPECT_EQ(now.substr(0, kept.size()), kept);
        // Each search starts at `kept.size()`, so a match must lie in what was appended, not in
        // the old text.
        EXPECT_NE(now.find("BEGIN LOG ON", kept.size()), std::string::npos);
        EXPECT_NE(now.find("-KWAPI- KWShareRecordsTest.cpp:", kept.size()), std::string::npos);
        EXPECT_NE(now.find("param error: title is nil\n", kept.size()), std::string::npos);
        EXPECT_FALSE(std::filesystem::exists(folder / "KWApiTemp.log"));
    }
}

// A dictionary is accepted only with a list of the right kind. `layoutType` alone fails, a
// `textArray` given as a string fails, and a non-numeric `layoutType` fails. A `pictureArray` of
// binary values is enough on its own, with `layoutType` then 0. Writing out leaves out a missing
// `pictureArray`, and reading that dictionary back restores the layout, texts and preview.
TEST_F(KWShareRecordsTest, TheCommonContentDictionaryNeedsAListOfTheRightKinds)
{
    EXPECT_FALSE(KWApiCommonContentObject::objectWithDictionary({ { "layoutType", 1 } }));
    const auto pictures = KWApiCommonContentObject::objectWithDictionary(
        { { "pictureArray", nlohmann::json::array({ nlohmann::json::binary({ 1 }) }) } });
    ASSERT_TRUE(pictures);
    EXPECT_EQ(pictures->layoutType(), 0u);
    EXPECT_FALSE(pictures->textArray());
    EXPECT_FALSE(KWApiCommonContentObject::objectWithDictionary({ { "textArray", "a text where a list belongs" } }));
    EXPECT_FALSE(KWApiCommonContentObject::objectWithDictionary({ { "textArray", { "a" } }, { "layoutType", "x" } }));
    const auto object = KWApiCommonContentObject::objectWithLayoutType(2, std::vector<std::string> { "一" },
        std::nullopt, std::string("p"));
    const auto dictionary = object->toDictionary();
    EXPECT_FALSE(dictionary.contains("pictureArray"));
    const auto back = KWApiCommonContentObject::objectWithDictionary(dictionary);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->layoutType(), 2u);
    EXPECT_EQ(back->textArray(), std::vector<std::string> { "一" });
    EXPECT_EQ(back->previewImageData(), "p");
}

// Worked expectations: 560 × 280 halved is 280 × 140, and the extra 140 of width is cut to give
// 140 × 140. 700 × 100 comes back as 140 × 100, because its height is not enlarged and only its
// width is cut. 100 × 60 is left alone.
TEST_F(KWShareRecordsTest, APreviewIsFittedInto140By140AndCutEvenly)
{
    const struct {
        const char* name;
        long width, height;
        long fittedWidth, fittedHeight;
    } cases[] = {
        { "small stays", 100, 60, 100, 60 },
        { "exactly the box", 140, 140, 140, 140 },
        { "wide: height fits, width cut", 560, 280, 140, 140 },
        { "tall: width fits, height cut", 280, 560, 140, 140 },
        { "wide and short", 700, 100, 140, 100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fitted
            = KWApiTaskUploadURLObjectPreviewData::fitImage(platform::Bitmap(c.width, c.height, { 10, 20, 30, 255 }),
                140, 140);
        EXPECT_EQ(fitted.width(), c.fittedWidth);
        EXPECT_EQ(fitted.height(), c.fittedHeight);
        // The source bitmap is one solid colour, so the centre pixel shows whether the fitted
        // bitmap still holds the picture after scaling and cutting.
        EXPECT_EQ(fitted.pixelAt(fitted.width() / 2, fitted.height() / 2), (platform::Rgba { 10, 20, 30, 255 }));
    }
    // An empty bitmap comes back empty rather than fitted.
    EXPECT_TRUE(KWApiTaskUploadURLObjectPreviewData::fitImage(platform::Bitmap(), 140, 140).isEmpty());
}
