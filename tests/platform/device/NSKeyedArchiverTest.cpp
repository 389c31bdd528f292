/*
 * Tests keyed archiving both ways. The archiver writes a binary property list with "$archiver",
 * "$version", "$top" and an "$objects" table whose entry 0 is "$null". Objects refer to one
 * another by {"CF$UID": index} dictionaries, and each object names its class through a "$class"
 * reference. The unarchiver rebuilds values only for class names that are both registered and
 * allowed, and only within a byte bound and a nesting limit. ArchiveTestNote exercises every coder
 * method. SetUp registers its decoder before each test, and archiveOf builds archives by hand so
 * that malformed and hostile tables can be fed to the readers.
 */
#include "platform/device/NSKeyedArchiver.h"

#include <gtest/gtest.h>

#include "platform/device/NSKeyedUnarchiver.h"
#include "platform/device/NSPropertyListSerialization.h"

using namespace platform;

namespace {

// 1 << 20 is 1,048,576 bytes, the default size bound given to the readers. Some hostile cases pass
// a smaller bound of their own.
constexpr std::size_t archiveTestBound = 1 << 20;

// A reference to entry `index` of "$objects", in the dictionary form the archive layout uses.
nlohmann::json archiveUid(std::size_t index) { return { { "CF$UID", index } }; }

// A small archivable class with every kind of field a coder writes, and children of its own kind.
class ArchiveTestNote : public NSCoding {
public:
    std::string title;
    std::int32_t count = 0;
    std::int64_t big = 0;
    bool flag = false;
    double ratio = 0;
    // Encoded only when set, so a note without bytes decodes with no value rather than an empty
    // string.
    std::optional<std::string> bytes;
    nlohmann::json extra;
    std::shared_ptr<ArchiveTestNote> child;
    std::vector<std::shared_ptr<ArchiveTestNote>> list;

    std::string classNameForKeyedArchiver() const override { return "ArchiveTestNote"; }
    // These names are written into "$classes" between the class's own name and NSObject, as the
    // layout test checks.
    std::vector<std::string> superclassNamesForKeyedArchiver() const override { return { "ArchiveTestBase" }; }
    void encodeWithCoder(NSKeyedArchiver& coder) const override
    {
        // The title goes through encodeObject, so it is stored as a reference to a string in
        // "$objects". The scalar encoders below put their values inline in the note's own
        // dictionary.
        coder.encodeObject(nlohmann::json(title), "title");
        coder.encodeInt32(count, "count");
        coder.encodeInt64(big, "big");
        coder.encodeBool(flag, "flag");
        coder.encodeDouble(ratio, "ratio");
        if (bytes)
            coder.encodeObject(nlohmann::json::binary({ bytes->begin(), bytes->end() }), "bytes");
        coder.encodeObject(extra, "extra");
        coder.encodeObject(child, "child");
        coder.encodeObjects({ list.begin(), list.end() }, "list");
    }

    // Missing keys fall back: the title to "", extra to null and the list to empty.
    // decodeObjectOfClassForKey and decodeObjectsOfClassForKey restrict the children to
    // ArchiveTestNote.
    static std::shared_ptr<NSCoding> initWithCoder(NSKeyedUnarchiver& coder)
    {
        auto note = std::make_shared<ArchiveTestNote>();
        note->title = coder.decodeStringForKey("title").value_or("");
        note->count = coder.decodeInt32ForKey("count");
        note->big = coder.decodeInt64ForKey("big");
        note->flag = coder.decodeBoolForKey("flag");
        note->ratio = coder.decodeDoubleForKey("ratio");
        note->bytes = coder.decodeDataForKey("bytes");
        note->extra = coder.decodeObjectForKey("extra").value_or(nullptr);
        note->child = coder.decodeObjectOfClassForKey<ArchiveTestNote>("child");
        note->list = coder.decodeObjectsOfClassForKey<ArchiveTestNote>("list").value_or(decltype(note->list) {});
        return note;
    }
};

// A class registered under its name that is never among the allowed ones in these tests.
class ArchiveTestOther : public NSCoding {
public:
    // It writes one integer, and its decoder ignores the coder entirely. The tests only rely on
    // its class name being refused when it is not in the allowed set.
    std::string classNameForKeyedArchiver() const override { return "ArchiveTestOther"; }
    void encodeWithCoder(NSKeyedArchiver& coder) const override { coder.encodeInt32(1, "v"); }
};

class NSKeyedArchiverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registration is by class name. Registered decoders are still used only for names in the
        // allowed set each reader is given.
        NSKeyedUnarchiver::registerClass("ArchiveTestNote", &ArchiveTestNote::initWithCoder);
        NSKeyedUnarchiver::registerClass("ArchiveTestOther",
            [](NSKeyedUnarchiver&) { return std::make_shared<ArchiveTestOther>(); });
    }

    // Serializes any JSON as a binary property list. A failure is recorded through EXPECT and
    // returns an empty string, which every reader then refuses.
    static std::string write(const nlohmann::json& archive)
    {
        auto bytes = NSPropertyListSerialization::dataWithPropertyList(archive, NSPropertyListBinaryFormat_v1_0);
        EXPECT_TRUE(bytes.hasValue());
        return bytes.hasValue() ? bytes.value() : std::string();
    }

    // An archive around hand-written "$objects", its root at `root`.
    static std::string archiveOf(nlohmann::json objects, std::size_t root = 1)
    {
        // "NSKeyedArchiver" and 100000 are the same values the archiver itself writes, as the
        // layout test checks.
        return write({ { "$archiver", "NSKeyedArchiver" }, { "$version", 100000 },
            { "$top", { { "root", archiveUid(root) } } }, { "$objects", std::move(objects) } });
    }

    // Only ArchiveTestNote is allowed, and the root is read under the default key.
    static std::shared_ptr<ArchiveTestNote> readNote(const std::string& bytes, std::size_t bound = archiveTestBound)
    {
        return NSKeyedUnarchiver::unarchivedObjectOfClass<ArchiveTestNote>(bytes, { "ArchiveTestNote" }, bound);
    }

    static std::shared_ptr<ArchiveTestNote> sampleNote()
    {
        auto leaf = std::make_shared<ArchiveTestNote>();
        leaf->title = "叶";
        leaf->count = -7;
        auto note = std::make_shared<ArchiveTestNote>();
        note->title = "禾岭通 note";
        // The smallest int32, spelled as -2147483647 - 1 so the expression stays an int.
        note->count = -2147483647 - 1;
        // 1 << 40 does not fit in 32 bits, so it exercises the 64-bit path.
        note->big = 1LL << 40;
        note->flag = true;
        note->ratio = 99.9;
        // A NUL and a 0xff byte check that data is carried as raw bytes, not as text.
        note->bytes = std::string("\0\x01\xff", 3);
        note->extra = { { "ret", 0 }, { "list", { 1, "two", 3.5, false, nullptr } },
            { "nested", { { "a", { { "b", "c" } } } } } };
        note->child = leaf;
        // The leaf appears both as the child and first in the list, so the round trip can check
        // that shared objects keep their identity. The null entry checks that a null keeps its
        // place.
        note->list = { leaf, nullptr, std::make_shared<ArchiveTestNote>() };
        return note;
    }
};

TEST_F(NSKeyedArchiverTest, PlainValuesRoundTripThroughThePlatformLayout)
{
    const struct {
        const char* name;
        nlohmann::json value;
    } cases[] = {
        { "text", "禾岭通" },
        { "integer", -42 },
        { "real", 0.25 },
        { "boolean", true },
        { "data", nlohmann::json::binary({ 0, 1, 2, 255 }) },
        { "empty dictionary", nlohmann::json::object() },
        { "empty array", nlohmann::json::array() },
        { "nested containers",
            { { "sdk", { { "ConfigTimeFrequency", 24 }, { "hosts", { "a", "b" } } } },
                { "blobs", { nlohmann::json::binary({ 9 }), nullptr } }, { "deep", { { { { "x", { 1 } } } } } } } },
    };
    // Long containers: every entry is read back in its place.
    nlohmann::json manyEntries = nlohmann::json::object();
    nlohmann::json manyItems = nlohmann::json::array();
    // Odd keys hold text and even keys hold numbers. Every third item is a one-entry object
    // instead of a number, so long containers mix kinds.
    for (int i = 0; i < 1500; ++i) {
        manyEntries["key" + std::to_string(i)] = i % 2 ? nlohmann::json("值" + std::to_string(i)) : nlohmann::json(i);
        manyItems.push_back(i % 3 ? nlohmann::json(i) : nlohmann::json { { "at", i } });
    }
    const struct {
        const char* name;
        nlohmann::json value;
    } longCases[] = { { "1,500 entries", manyEntries }, { "1,500 items", manyItems } };
    for (const auto& c : longCases) {
        SCOPED_TRACE(c.name);
        auto bytes = NSKeyedArchiver::archivedDataWithRootObject(c.value);
        ASSERT_TRUE(bytes.hasValue());
        auto back = NSKeyedUnarchiver::unarchivedPropertyList(bytes.value(), archiveTestBound);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.value);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bytes = NSKeyedArchiver::archivedDataWithRootObject(c.value);
        ASSERT_TRUE(bytes.hasValue());
        // rfind with position 0 tests for a prefix: the archive must begin with the binary
        // property list header.
        ASSERT_EQ(bytes.value().rfind("bplist00", 0), 0u);
        auto back = NSKeyedUnarchiver::unarchivedPropertyList(bytes.value(), archiveTestBound);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.value);
        // A plain root is not an object of an archivable class.
        EXPECT_EQ(NSKeyedUnarchiver::unarchivedObject(bytes.value(), { "ArchiveTestNote" }, archiveTestBound), nullptr);
    }
}

TEST_F(NSKeyedArchiverTest, LayoutReadsBackThroughThePropertyListReader)
{
    auto bytes = NSKeyedArchiver::archivedDataWithRootObject(sampleNote());
    ASSERT_TRUE(bytes.hasValue());
    NSPropertyListFormat format {};
    auto list = NSPropertyListSerialization::propertyListWithData(bytes.value(), &format);
    ASSERT_TRUE(list.hasValue());
    EXPECT_EQ(format, NSPropertyListBinaryFormat_v1_0);
    const auto& archive = list.value();
    EXPECT_EQ(archive["$archiver"], "NSKeyedArchiver");
    EXPECT_EQ(archive["$version"], 100000);
    ASSERT_TRUE(archive["$top"].contains("root"));
    const auto& objects = archive["$objects"];
    ASSERT_TRUE(objects.is_array());
    EXPECT_EQ(objects[0], "$null");

    // The root in "$top" is a reference, and its index must lie inside "$objects" before it can be
    // followed.
    auto root = archive["$top"]["root"]["CF$UID"].get<std::size_t>();
    ASSERT_LT(root, objects.size());
    const auto& note = objects[root];
    // Scalars sit in the object's own dictionary; objects are references.
    EXPECT_EQ(note["count"], -2147483648LL);
    EXPECT_EQ(note["flag"], true);
    EXPECT_EQ(objects[note["title"]["CF$UID"].get<std::size_t>()], "禾岭通 note");
    const auto& theClass = objects[note["$class"]["CF$UID"].get<std::size_t>()];
    EXPECT_EQ(theClass["$classname"], "ArchiveTestNote");
    // "$classes" runs from the class itself through its superclass names to NSObject.
    EXPECT_EQ(theClass["$classes"], nlohmann::json({ "ArchiveTestNote", "ArchiveTestBase", "NSObject" }));
    const auto& extra = objects[note["extra"]["CF$UID"].get<std::size_t>()];
    EXPECT_EQ(objects[extra["$class"]["CF$UID"].get<std::size_t>()]["$classname"], "NSDictionary");
    // A dictionary is stored as two parallel reference lists of keys and values, which must be the
    // same length.
    EXPECT_EQ(extra["NS.keys"].size(), extra["NS.objects"].size());
}

TEST_F(NSKeyedArchiverTest, RegisteredObjectsRoundTrip)
{
    auto note = sampleNote();
    auto bytes = NSKeyedArchiver::archivedDataWithRootObject(note);
    ASSERT_TRUE(bytes.hasValue());
    auto back = readNote(bytes.value());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->title, note->title);
    EXPECT_EQ(back->count, note->count);
    EXPECT_EQ(back->big, note->big);
    EXPECT_TRUE(back->flag);
    EXPECT_DOUBLE_EQ(back->ratio, 99.9);
    EXPECT_EQ(back->bytes, note->bytes);
    EXPECT_EQ(back->extra, note->extra);
    ASSERT_NE(back->child, nullptr);
    EXPECT_EQ(back->child->title, "叶");
    EXPECT_EQ(back->child->count, -7);
    ASSERT_EQ(back->list.size(), 3u);
    // The leaf was written once and is read back as one object; NSNull keeps its place.
    EXPECT_EQ(back->list[0], back->child);
    EXPECT_EQ(back->list[1], nullptr);
    ASSERT_NE(back->list[2], nullptr);
    // The default note's empty title reads back as empty.
    EXPECT_EQ(back->list[2]->title, "");
}

TEST_F(NSKeyedArchiverTest, ArchiverRenamesClasses)
{
    NSKeyedArchiver archiver;
    // The new name replaces only the class's own name. The superclass names that follow it in
    // "$classes" are kept.
    archiver.setClassNameForClass("ArchiveTestNoteV9", "ArchiveTestNote");
    auto note = std::make_shared<ArchiveTestNote>();
    note->title = "renamed";
    archiver.encodeObject(note, "object");
    auto bytes = archiver.finishEncoding();
    ASSERT_TRUE(bytes.hasValue());
    auto list = NSPropertyListSerialization::propertyListWithData(bytes.value());
    ASSERT_TRUE(list.hasValue());
    const auto& objects = list.value()["$objects"];
    const auto& entry = objects[list.value()["$top"]["object"]["CF$UID"].get<std::size_t>()];
    const auto& theClass = objects[entry["$class"]["CF$UID"].get<std::size_t>()];
    EXPECT_EQ(theClass["$classname"], "ArchiveTestNoteV9");
    EXPECT_EQ(theClass["$classes"], nlohmann::json({ "ArchiveTestNoteV9", "ArchiveTestBase", "NSObject" }));
    // No decoder knows the new name.
    EXPECT_EQ(NSKeyedUnarchiver::unarchivedObject(bytes.value(), { "ArchiveTestNote" }, archiveTestBound, "object"),
        nullptr);
}

TEST_F(NSKeyedArchiverTest, UnarchiverSubstitutesAKnownAncestor)
{
    // A newer class of the writer's, derived from one this reader has.
    auto bytes = archiveOf({ "$null", { { "title", archiveUid(3) }, { "$class", archiveUid(2) } },
        { { "$classname", "ArchiveTestNoteV2" },
            { "$classes", { "ArchiveTestNoteV2", "ArchiveTestNote", "NSObject" } } },
        "from a newer writer" });
    EXPECT_EQ(readNote(bytes), nullptr);
    // Walks "$classes" in order and returns the first registered name. For this archive,
    // ArchiveTestNoteV2 is skipped and ArchiveTestNote is chosen.
    auto firstKnown = [](const std::string&, const std::vector<std::string>& classes) -> std::optional<std::string> {
        for (const auto& name : classes) {
            if (NSKeyedUnarchiver::isClassRegistered(name))
                return name;
        }
        return std::nullopt;
    };
    auto back = NSKeyedUnarchiver::unarchivedObjectOfClass<ArchiveTestNote>(bytes, { "ArchiveTestNote" },
        archiveTestBound, NSKeyedArchiveRootObjectKey, firstKnown);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->title, "from a newer writer");
    // The substitute must still be allowed.
    EXPECT_EQ(NSKeyedUnarchiver::unarchivedObject(bytes, { "ArchiveTestNoteV2" }, archiveTestBound,
                  NSKeyedArchiveRootObjectKey, firstKnown),
        nullptr);
}

TEST_F(NSKeyedArchiverTest, ObjectReachableFromItselfIsWrittenButNotRead)
{
    auto note = std::make_shared<ArchiveTestNote>();
    // The note is its own child, so encoding must terminate on a cycle. Reading it back must
    // refuse the cycle rather than build it.
    note->child = note;
    auto bytes = NSKeyedArchiver::archivedDataWithRootObject(note);
    note->child.reset(); // the test's own cycle, broken so the note is freed
    ASSERT_TRUE(bytes.hasValue());
    EXPECT_EQ(readNote(bytes.value()), nullptr);
}

// Archives that are damaged, hostile or not what the caller asked for all read as nothing.
TEST_F(NSKeyedArchiverTest, HostileArchivesGiveNothing)
{
    auto good = NSKeyedArchiver::archivedDataWithRootObject(sampleNote());
    ASSERT_TRUE(good.hasValue());
    ASSERT_NE(readNote(good.value()), nullptr);

    nlohmann::json noteClass
        = { { "$classname", "ArchiveTestNote" }, { "$classes", { "ArchiveTestNote", "NSObject" } } };
    nlohmann::json arrayClass = { { "$classname", "NSArray" }, { "$classes", { "NSArray", "NSObject" } } };
    // Arrays nested `levels` deep, each holding the next.
    auto nestedArrays = [&](std::size_t levels) {
        nlohmann::json objects = { "$null", arrayClass };
        for (std::size_t i = 0; i < levels; ++i) {
            nlohmann::json next
                = i + 1 < levels ? nlohmann::json::array({ archiveUid(i + 3) }) : nlohmann::json::array();
            objects.push_back({ { "NS.objects", next }, { "$class", archiveUid(1) } });
        }
        return archiveOf(objects, 2);
    };
    // 60 levels of arrays each naming the next one twice: 2^60 values once expanded.
    auto sharedFlood = [&] {
        nlohmann::json objects = { "$null", arrayClass };
        for (std::size_t i = 0; i < 60; ++i) {
            nlohmann::json next = nlohmann::json::array({ archiveUid(i + 3), archiveUid(i + 3) });
            objects.push_back({ { "NS.objects", next }, { "$class", archiveUid(1) } });
        }
        objects.push_back("leaf");
        return archiveOf(objects, 2);
    };

    const struct {
        const char* name;
        std::string bytes;
        // Cases that do not name a bound use the 1 MiB default.
        std::size_t bound = archiveTestBound;
    } cases[] = {
        { "empty", "" },
        { "not a property list", "hello archive" },
        { "truncated", good.value().substr(0, good.value().size() / 2) },
        { "a list that is not an archive", write(nlohmann::json::array({ 1, 2 })) },
        { "another archiver",
            write({ { "$archiver", "Other" }, { "$top", { { "root", archiveUid(1) } } },
                { "$objects", { "$null", "x" } } }) },
        { "no $top", write({ { "$archiver", "NSKeyedArchiver" }, { "$objects", { "$null" } } }) },
        { "no root in $top",
            write({ { "$archiver", "NSKeyedArchiver" }, { "$top", nlohmann::json::object() },
                { "$objects", { "$null" } } }) },
        { "root UID out of range", archiveOf({ "$null" }, 7) },
        { "field UID out of range",
            archiveOf({ "$null", { { "title", archiveUid(99) }, { "$class", archiveUid(2) } }, noteClass }) },
        { "class UID out of range", archiveOf({ "$null", { { "$class", archiveUid(42) } } }) },
        { "class without a name",
            archiveOf({ "$null", { { "$class", archiveUid(2) } }, { { "$classes", { "X" } } } }) },
        { "self-reference",
            archiveOf({ "$null", { { "child", archiveUid(1) }, { "$class", archiveUid(2) } }, noteClass }) },
        { "array holding itself",
            archiveOf({ "$null", { { "NS.objects", { archiveUid(1) } }, { "$class", archiveUid(2) } }, arrayClass }) },
        { "100 deep", nestedArrays(100) },
        { "65 deep", nestedArrays(65) },
        { "shared-reference flood", sharedFlood() },
        { "class not allowed",
            NSKeyedArchiver::archivedDataWithRootObject(std::make_shared<ArchiveTestOther>()).value() },
        { "class never registered",
            archiveOf({ "$null", { { "$class", archiveUid(2) } },
                { { "$classname", "Unheard" }, { "$classes", { "Unheard" } } } }) },
        { "text where a number belongs",
            archiveOf({ "$null", { { "count", "3" }, { "$class", archiveUid(2) } }, noteClass }) },
        { "number past 32 bits",
            archiveOf({ "$null", { { "count", 1LL << 33 }, { "$class", archiveUid(2) } }, noteClass }) },
        { "number where a text belongs",
            archiveOf({ "$null", { { "title", archiveUid(3) }, { "$class", archiveUid(2) } }, noteClass, 5 }) },
        { "plain value where an object belongs",
            archiveOf({ "$null", { { "child", archiveUid(3) }, { "$class", archiveUid(2) } }, noteClass, "x" }) },
        { "dictionary with unequal lists",
            archiveOf({ "$null", { { "extra", archiveUid(3) }, { "$class", archiveUid(2) } }, noteClass,
                { { "NS.keys", { archiveUid(5) } }, { "NS.objects", nlohmann::json::array() },
                    { "$class", archiveUid(4) } },
                { { "$classname", "NSDictionary" } }, "k" }) },
        { "root is a plain dictionary",
            NSKeyedArchiver::archivedDataWithRootObject(nlohmann::json { { "a", 1 } }).value() },
        { "over the byte bound", good.value(), good.value().size() - 1 },
        { "20 MiB", archiveOf({ "$null", nlohmann::json::binary(std::vector<std::uint8_t>(20 << 20, 7)) }), 10 << 20 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readNote(c.bytes, c.bound), nullptr);
        EXPECT_EQ(NSKeyedUnarchiver::unarchivedObject(c.bytes, { "ArchiveTestNote" }, c.bound), nullptr);
    }
    // The plain reader refuses the same damage.
    EXPECT_FALSE(NSKeyedUnarchiver::unarchivedPropertyList(nestedArrays(100), archiveTestBound).has_value());
    EXPECT_FALSE(NSKeyedUnarchiver::unarchivedPropertyList(sharedFlood(), archiveTestBound).has_value());
    // The good archive's root is a note object, not a plain value, so the plain reader refuses it
    // as well.
    EXPECT_FALSE(NSKeyedUnarchiver::unarchivedPropertyList(good.value(), archiveTestBound).has_value());
}

TEST_F(NSKeyedArchiverTest, NestingUpToTheLimitIsRead)
{
    nlohmann::json value = nlohmann::json::array();
    // This builds NSKeyedUnarchiverMaximumDepth nested arrays: one empty array wrapped limit - 1
    // times. With a limit of 3, [] becomes [[]] and then [[[]]].
    for (int i = 1; i < NSKeyedUnarchiverMaximumDepth; ++i)
        value = nlohmann::json::array({ value });
    auto bytes = NSKeyedArchiver::archivedDataWithRootObject(value);
    ASSERT_TRUE(bytes.hasValue());
    auto back = NSKeyedUnarchiver::unarchivedPropertyList(bytes.value(), archiveTestBound);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, value);

    // Wrapping once more goes one level past the limit, which the plain reader refuses.
    auto deeper = NSKeyedArchiver::archivedDataWithRootObject(nlohmann::json::array({ value }));
    ASSERT_TRUE(deeper.hasValue());
    EXPECT_FALSE(NSKeyedUnarchiver::unarchivedPropertyList(deeper.value(), archiveTestBound).has_value());
}

TEST_F(NSKeyedArchiverTest, WritingAnInvalidTextFails)
{
    const struct {
        const char* name;
        nlohmann::json value;
        std::string key;
    } cases[] = {
        { "a value", { { "bad", std::string("\xff\xfe") } }, "root" },
        { "a dictionary key", { { std::string("\xc3\x28"), 1 } }, "root" },
        { "a text with NUL", std::string("a\0b", 3), "root" },
        { "the coder's key", 1, std::string("\xff") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NSKeyedArchiver archiver;
        archiver.encodeObject(c.value, c.key);
        EXPECT_TRUE(archiver.finishEncoding().hasError());
    }
}

TEST_F(NSKeyedArchiverTest, FinishingAgainGivesTheSameBytesAndLaterEncodesAreIgnored)
{
    NSKeyedArchiver archiver;
    archiver.encodeObject(sampleNote(), "note");
    auto first = archiver.finishEncoding();
    ASSERT_TRUE(first.hasValue());
    // After the first finishEncoding, these encodes are ignored. The second finishEncoding then
    // returns byte-for-byte what the first did.
    archiver.encodeInt32(7, "late");
    archiver.encodeObject(nlohmann::json("late"), "later");
    auto second = archiver.finishEncoding();
    ASSERT_TRUE(second.hasValue());
    EXPECT_EQ(second.value(), first.value());
    // The finished archive holds the note under the key "note", so it reads back by that key.
    EXPECT_NE(NSKeyedUnarchiver::unarchivedObjectOfClass<ArchiveTestNote>(first.value(), { "ArchiveTestNote" },
                  archiveTestBound, "note"),
        nullptr);
}

} // namespace
