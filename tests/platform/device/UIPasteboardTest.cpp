/*
 * Exercises UIPasteboard over a per-device PasteboardStore. It covers named boards shared between
 * applications in separate processes, and lookup, creation, unique naming and removal by name. It
 * also covers how the typed setters replace items, how values are stored by kind, which boards
 * survive a device restart, and recovery from damaged board files. Handles read the stored board
 * at each access, so one handle sees another's writes, and writes raise changeCount by one. The
 * last test spawns a second copy of this binary to check that concurrent appends are not lost; it
 * also checks that OpenUDID is one value per device.
 */
#include "DeviceTestSupport.h"

#include "platform/device/NSPropertyListSerialization.h"
#include "platform/device/OpenUDID.h"
#include "platform/device/PasteboardStore.h"
#include "platform/device/UIPasteboard.h"
#include "platform/foundation/NSData.h"

#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

// Used to build the spawned child's environment in the two-process test.
extern char** environ;

using namespace platform;

namespace {

// device, folder and secondProcessDevice used below come from DeviceTest.
class UIPasteboardTest : public DeviceTest { };

TEST_F(UIPasteboardTest, ANamedBoardWrittenByOneApplicationIsReadByAnotherProcess)
{
    // The first application makes the board and leaves a typed item on it.
    auto writer = UIPasteboard::pasteboardWithName("com.zodoruz.mkw.api.apiMessage", true);
    ASSERT_TRUE(writer);
    writer->setPersistent(true);
    long countBefore = writer->changeCount();
    // The explicit length keeps the leading NUL byte, which a C-string constructor would cut off,
    // so binary data must survive storage.
    writer->setData(std::string("\x00\x01\xff payload", 11), "com.zodoruz.mkw.api.apiMessage");
    EXPECT_EQ(writer->changeCount(), countBefore + 1);

    // The second application runs in another process: it has its own Device on the same folder.
    auto other = secondProcessDevice();
    // Passing false only looks the board up; a board that did not exist would come back as
    // nullptr.
    auto reader = UIPasteboard::pasteboardWithNameOnDevice(*other, "com.zodoruz.mkw.api.apiMessage", false);
    ASSERT_TRUE(reader) << "a board made by one application is found by another without creating it";
    EXPECT_TRUE(reader->isPersistent());
    EXPECT_EQ(reader->dataForPasteboardType("com.zodoruz.mkw.api.apiMessage"), std::string("\x00\x01\xff payload", 11));
    EXPECT_EQ(reader->pasteboardTypes(), std::vector<std::string> { "com.zodoruz.mkw.api.apiMessage" });
    // Both handles read the same stored counter.
    EXPECT_EQ(reader->changeCount(), writer->changeCount());

    // Its answer shows on the first application's handle at the next access: nothing is cached.
    reader->setData("", "com.zodoruz.mkw.api.apiMessage");
    EXPECT_EQ(writer->dataForPasteboardType("com.zodoruz.mkw.api.apiMessage"), std::string());
    // Writing empty data still counts as one change.
    EXPECT_EQ(writer->changeCount(), countBefore + 2);
}

TEST_F(UIPasteboardTest, NamesFindCreateUniqueAndRemove)
{
    EXPECT_EQ(UIPasteboard::pasteboardWithName("never.made", false), nullptr);
    // An empty name is refused even when creation is asked for.
    EXPECT_EQ(UIPasteboard::pasteboardWithName("", true), nullptr);

    auto first = UIPasteboard::pasteboardWithUniqueName();
    auto second = UIPasteboard::pasteboardWithUniqueName();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->name(), second->name());
    EXPECT_TRUE(UIPasteboard::pasteboardWithName(first->name(), false)) << "a unique board exists once made";
    // Unique boards start out not persistent.
    EXPECT_FALSE(first->isPersistent());

    UIPasteboard::removePasteboardWithName(first->name());
    EXPECT_EQ(UIPasteboard::pasteboardWithName(first->name(), false), nullptr);
    EXPECT_TRUE(UIPasteboard::pasteboardWithName(second->name(), false)) << "removing one leaves the other";

    // A handle kept across the removal writes the board back as a fresh one.
    first->setString("again");
    auto found = UIPasteboard::pasteboardWithName(first->name(), false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->string(), "again");

    // The general pasteboard cannot be removed, and its name finds it.
    UIPasteboard::generalPasteboard()->setString("kept");
    // Removing the general board has no effect.
    UIPasteboard::removePasteboardWithName(UIPasteboardNameGeneral);
    auto general = UIPasteboard::pasteboardWithName(UIPasteboardNameGeneral, false);
    ASSERT_TRUE(general);
    EXPECT_EQ(general->string(), "kept");
    EXPECT_TRUE(general->isPersistent());
}

TEST_F(UIPasteboardTest, WritingOneRepresentationReplacesEveryItem)
{
    auto general = UIPasteboard::generalPasteboard();
    // Two items: the first carries types a and b, the second carries c.
    general->setItems({ { { "a", "1" }, { "b", "2" } }, { { "c", "3" } } });
    EXPECT_EQ(general->numberOfItems(), 2);
    EXPECT_EQ(general->pasteboardTypes(), (std::vector<std::string> { "a", "b" })) << "types of the first item";
    // True when any listed type is on the first item.
    EXPECT_TRUE(general->containsPasteboardTypes({ "x", "b" }));
    EXPECT_FALSE(general->containsPasteboardTypes({ "c" })) << "only the first item is looked at";
    // addItems appends, taking the count from two to three.
    general->addItems({ { { "d", "4" } } });
    EXPECT_EQ(general->numberOfItems(), 3);

    // A single-representation setter drops all three items and leaves one.
    general->setString("http://m.qihuai.test/p?tgId=42");
    EXPECT_EQ(general->numberOfItems(), 1);
    EXPECT_EQ(general->string(), "http://m.qihuai.test/p?tgId=42");
    EXPECT_FALSE(general->image());

    // One half-transparent red pixel, so an encoding that lost colour or alpha would break the
    // equality below.
    Bitmap picture(3, 2, { 10, 20, 30, 255 });
    picture.setPixel(1, 1, { 200, 0, 0, 128 });
    general->setImage(picture);
    EXPECT_FALSE(general->string()) << "the image replaced the text";
    ASSERT_TRUE(general->image());
    EXPECT_EQ(*general->image(), picture) << "images travel as lossless PNG";
    EXPECT_TRUE(general->containsPasteboardTypes({ kUTTypePNG }));
}

TEST_F(UIPasteboardTest, ValuesByKind)
{
    auto board = UIPasteboard::pasteboardWithName("values", true);
    nlohmann::json record
        = { { "wxd123", { { "command", "1010" }, { "fileData", nlohmann::json::binary({ 1, 2, 3 }) } } } };
    const struct {
        const char* name;
        const char* type;
        nlohmann::json value;
        nlohmann::json expected;
    } cases[] = {
        { "text under a text type", kUTTypeUTF8PlainText, "禾岭通", "禾岭通" },
        { "dictionary as a property list", "content", record, record },
        { "binary as itself", "content", nlohmann::json::binary({ 0, 255 }), nlohmann::json::binary({ 0, 255 }) },
        { "number as a property list", "content", 42, 42 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        board->setValue(c.value, c.type);
        std::optional<nlohmann::json> read = board->valueForPasteboardType(c.type);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, c.expected);
    }
    long count = board->changeCount();
    // null has no stored form, so the call writes nothing and changeCount stays where it was.
    board->setValue(nullptr, "content");
    EXPECT_EQ(board->changeCount(), count) << "a value without a stored form changes nothing";
    // A type that is not on the board gives nullopt.
    EXPECT_FALSE(board->valueForPasteboardType("missing"));
}

TEST_F(UIPasteboardTest, RestartDropsOnlyBoardsThatAreNotPersistent)
{
    // Created but never made persistent, so restart should drop it.
    UIPasteboard::pasteboardWithName("transient", true)->setString("t");
    auto kept = UIPasteboard::pasteboardWithName("natter_register", true);
    kept->setPersistent(true);
    kept->setString("k");
    UIPasteboard::generalPasteboard()->setString("g");

    // The general board survives restart because it is persistent, as the naming test shows.
    device->restart();

    EXPECT_FALSE(UIPasteboard::pasteboardWithName("transient", false));
    ASSERT_TRUE(UIPasteboard::pasteboardWithName("natter_register", false));
    EXPECT_EQ(UIPasteboard::pasteboardWithName("natter_register", false)->string(), "k");
    EXPECT_EQ(UIPasteboard::generalPasteboard()->string(), "g");
}

TEST_F(UIPasteboardTest, ADamagedBoardFileReadsEmptyAndTheNextWriteReplacesIt)
{
    auto board = UIPasteboard::pasteboardWithName("damaged", true);
    board->setString("before");
    // The board's backing file, overwritten directly below to bypass UIPasteboard.
    const auto file = device->pasteboardStore()->fileForName("damaged");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "not a property list", "garbage" },
        { "truncated binary list", "bplist00\xd1\x01\x02" },
        { "a list of the wrong shape", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>" },
        { "items of the wrong kind",
            NSPropertyListSerialization::dataWithPropertyList({ { "name", "damaged" },
                                                                  { "items",
                                                                      { { { "t", "text instead of data" } } } } },
                NSPropertyListBinaryFormat_v1_0)
                .value() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(NSData::writeToFile(c.bytes, file, true));
        // Unreadable content reads as no items rather than as an error, and the board is still
        // found by name.
        EXPECT_EQ(board->numberOfItems(), 0);
        EXPECT_FALSE(board->string());
        EXPECT_TRUE(UIPasteboard::pasteboardWithName("damaged", false)) << "the board still exists";
        // The next write replaces the damaged file with a well-formed one, so each case starts
        // from a readable board before damaging it again.
        board->setString("after");
        EXPECT_EQ(board->string(), "after");
    }
}

TEST_F(UIPasteboardTest, OpenUDIDIsOneValueForTheWholeDevice)
{
    std::string value = OpenUDID::value();
    // Forty lowercase hexadecimal characters.
    ASSERT_EQ(value.size(), 40u);
    EXPECT_EQ(value.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(OpenUDID::value(), value) << "the same at every call";
    EXPECT_EQ(OpenUDID::valueOnDevice(*secondProcessDevice()), value) << "and for every application";

    ASSERT_TRUE(device->installApplication("com.qh.fieldlark").hasValue());
    ASSERT_TRUE(device->deleteApplication("com.qh.fieldlark").hasValue());
    device->restart();
    EXPECT_EQ(OpenUDID::value(), value) << "deleting an application or restarting keeps it";

    // A Device on a different folder stands for another phone.
    auto otherPhone = Device::create(folder.path() / "other-phone").value();
    EXPECT_NE(OpenUDID::valueOnDevice(*otherPhone), value) << "another phone has its own";
}

// The other process of the next test: started by it, it adds its items to the shared board.
TEST(PasteboardSecondProcess, AddsItemsToTheSharedBoard)
{
    // Only set when the parent test spawns this binary; run on its own, this test skips.
    const char* directory = std::getenv("FIELDLARK_PASTEBOARD_PEER_DIR");
    if (!directory)
        GTEST_SKIP() << "started by UIPasteboardTest.TwoProcessesAddingAtOnceLoseNoChange";
    auto created = Device::create(directory);
    ASSERT_TRUE(created.hasValue());
    auto device = created.value();
    // Creates the board if the parent has not stored it yet; both processes reach the same board
    // through the shared folder.
    auto board = UIPasteboard::pasteboardWithNameOnDevice(*device, "shared", true);
    for (int i = 0; i < 40; ++i)
        board->addItems({ { { "peer", std::to_string(i) } } });
    // At least 40, because the parent's appends may already be on the board too.
    EXPECT_GE(board->numberOfItems(), 40) << "this process's own items are all on the board";
}

TEST_F(UIPasteboardTest, TwoProcessesAddingAtOnceLoseNoChange)
{
    auto board = UIPasteboard::pasteboardWithName("shared", true);
    // Hands the child this device's folder so it opens the same store.
    std::string variable = "FIELDLARK_PASTEBOARD_PEER_DIR=" + device->directory().string();
    std::vector<char*> environment;
    // Copies the current environment, adds the variable and ends with nullptr, as posix_spawn
    // requires.
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    environment.push_back(variable.data());
    environment.push_back(nullptr);
    // /proc/self/exe names this test binary, and the filter makes the child run only the peer
    // test.
    std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string filter = "--gtest_filter=PasteboardSecondProcess.*";
    char* arguments[] = { program.data(), filter.data(), nullptr };
    pid_t peer = 0;
    ASSERT_EQ(posix_spawn(&peer, program.c_str(), nullptr, nullptr, arguments, environment.data()), 0);

    // These appends run while the child is appending; each addItems reads, changes and rewrites
    // the stored board.
    for (int i = 0; i < 40; ++i)
        board->addItems({ { { "self", std::to_string(i) } } });

    int status = 0;
    ASSERT_EQ(waitpid(peer, &status, 0), peer);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // 40 from each side gives 80. A read-modify-write that overlapped another would drop an append
    // and leave fewer items and a lower count.
    EXPECT_EQ(board->numberOfItems(), 80) << "every read-modify-write held the lock";
    EXPECT_EQ(board->changeCount(), 80);
}

} // namespace
