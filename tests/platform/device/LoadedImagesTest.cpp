/*
 * Checks the emulated list of loaded images and the Mach-O headers it hands out as byte strings. A
 * small reader defined here takes apart those bytes: it decodes little-endian words, then walks
 * the load commands by their own sizes and keeps the first LC_UUID. With a bundle made current,
 * the executable must come first, be a 32-bit MH_EXECUTE and carry the UUID that
 * LoadedImages::buildUUID() reports and that readelf prints as this test program's build ID. Every
 * later image must be a dylib. TearDown drops any test list and clears the context, so each test
 * starts from the real list.
 */
#include "platform/device/LoadedImages.h"

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSBundle.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>

using namespace platform;

namespace {

// A header read the way a crash reporter on the phone reads one: the fields of the Mach-O header,
// then the load commands walked by their sizes, up to the first LC_UUID.
struct ReadHeader {
    std::uint32_t magic = 0;
    std::uint32_t cpuSubtype = 0;
    std::uint32_t fileType = 0;
    std::uint32_t commandCount = 0;
    std::uint32_t commandsSize = 0;
    std::uint32_t commandsWalked = 0;
    std::size_t bytesWalked = 0;
    std::optional<std::array<std::uint8_t, 16>> uuid;
};

// Assembles four bytes least significant first: bytes 01 02 03 04 give 0x04030201. bytes.at throws
// std::out_of_range on a short string, so a truncated header fails the test instead of reading
// past the end.
std::uint32_t wordAt(const std::string& bytes, std::size_t offset)
{
    std::uint32_t word = 0;
    for (int i = 3; i >= 0; --i)
        word = (word << 8) | static_cast<std::uint8_t>(bytes.at(offset + i));
    return word;
}

ReadHeader readHeader(const std::string& bytes)
{
    ReadHeader read;
    read.magic = wordAt(bytes, 0);
    read.cpuSubtype = wordAt(bytes, 8);
    read.fileType = wordAt(bytes, 12);
    read.commandCount = wordAt(bytes, 16);
    read.commandsSize = wordAt(bytes, 20);
    // Load commands begin right after the header, which is 32 bytes for the 64-bit magic and 28
    // for the 32-bit one.
    std::size_t at = read.magic == LoadedImages::MH_MAGIC_64 ? 32 : 28;
    for (std::uint32_t i = 0; i < read.commandCount; ++i) {
        const std::uint32_t command = wordAt(bytes, at);
        const std::uint32_t size = wordAt(bytes, at + 4);
        // Only the first LC_UUID is kept. Its 16 bytes follow the command's own cmd and cmdsize
        // words, which is why they are read from offset 8.
        if (command == LoadedImages::LC_UUID && !read.uuid) {
            std::array<std::uint8_t, 16> uuid {};
            std::memcpy(uuid.data(), bytes.data() + at + 8, uuid.size());
            read.uuid = uuid;
        }
        ++read.commandsWalked;
        // Summing the cmdsize fields lets the tests compare the walk with the header's sizeofcmds.
        // If the two are equal, every command accounted for its bytes exactly.
        read.bytesWalked += size;
        at += size;
    }
    return read;
}

// The build ID that binutils reads from this test program's notes, as hexadecimal digits.
std::string buildIdFromReadelf()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    // The path is single-quoted for the shell, and stderr is discarded, so a missing readelf gives
    // no output and therefore an empty result.
    FILE* pipe = ::popen(("readelf -n '" + program.string() + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    std::string output;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, got);
    ::pclose(pipe);
    std::smatch match;
    // Takes the first run of lowercase hex digits after "Build ID:". Any failure along the way
    // returns an empty string, which the size assertion in the test then reports.
    if (!std::regex_search(output, match, std::regex("Build ID: ([0-9a-f]+)")))
        return {};
    return match[1];
}

// Writes two lowercase digits per byte, so 16 bytes become 32 characters in readelf's notation.
// The three-character buffer holds the two digits and snprintf's terminating NUL.
std::string hex(const std::array<std::uint8_t, 16>& bytes)
{
    std::string out;
    char digits[3];
    for (std::uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02x", byte);
        out += digits;
    }
    return out;
}

class LoadedImagesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        LoadedImages::resetForTesting();
        ApplicationContext::setCurrent(nullptr);
    }
};

TEST_F(LoadedImagesTest, TheExecutableComesFirstAndCarriesThisBuildsUUID)
{
    TemporaryDirectory sandbox;
    auto bundle
        = NSBundle::create({ { "CFBundleExecutable", "FieldlarkManager" } }, sandbox.path() / "FieldlarkManager.app");
    // The context must be current before the image functions are called, because image 0's name is
    // built from its path and the bundle's CFBundleExecutable.
    ApplicationContext::setCurrent(ApplicationContext::create(sandbox.path(), bundle).value());

    ASSERT_GE(_dyld_image_count(), 2u);
    EXPECT_EQ(_dyld_get_image_name(0), (sandbox.path() / "FieldlarkManager.app" / "FieldlarkManager").string());
    const ReadHeader executable = readHeader(_dyld_get_image_header(0));
    EXPECT_EQ(executable.magic, LoadedImages::MH_MAGIC) << "a 32-bit phone";
    EXPECT_EQ(executable.fileType, LoadedImages::MH_EXECUTE);
    EXPECT_EQ(executable.cpuSubtype, 9u) << "ARMv7";
    EXPECT_EQ(executable.bytesWalked, executable.commandsSize);
    // The header string ends exactly where the load commands do: 28 header bytes plus sizeofcmds,
    // with nothing after them.
    EXPECT_EQ(_dyld_get_image_header(0).size(), 28 + executable.commandsSize);

    ASSERT_TRUE(executable.uuid);
    EXPECT_EQ(executable.uuid, LoadedImages::buildUUID());
    const std::string buildId = buildIdFromReadelf();
    ASSERT_GE(buildId.size(), 32u) << "the test program has no build ID";
    // Only the first 16 bytes of the build ID are compared, because the build ID can be longer
    // than a UUID.
    EXPECT_EQ(hex(*executable.uuid), buildId.substr(0, 32));

    for (std::uint32_t i = 1; i < _dyld_image_count(); ++i) {
        SCOPED_TRACE(_dyld_get_image_name(i));
        EXPECT_EQ(readHeader(_dyld_get_image_header(i)).fileType, LoadedImages::MH_DYLIB);
    }
    // An index equal to the count is out of range and yields empty strings rather than failing.
    EXPECT_EQ(_dyld_get_image_header(_dyld_image_count()), "");
    EXPECT_EQ(_dyld_get_image_name(_dyld_image_count()), "");
}

TEST_F(LoadedImagesTest, HeadersReadBackAsTheyWereMade)
{
    const std::array<std::uint8_t, 16> uuid { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    static const struct {
        const char* name;
        MachHeaderFields fields;
        std::uint32_t magic;
        std::size_t headerSize;
        std::uint32_t commands;
    } cases[] = {
        { "32-bit executable", { false, 12, 11, LoadedImages::MH_EXECUTE, uuid }, LoadedImages::MH_MAGIC, 28, 2 },
        { "64-bit executable", { true, 0x0100000c, 0, LoadedImages::MH_EXECUTE, uuid }, LoadedImages::MH_MAGIC_64, 32,
            2 },
        { "executable without a UUID", { false, 12, 9, LoadedImages::MH_EXECUTE, std::nullopt }, LoadedImages::MH_MAGIC,
            28, 1 },
        { "library", { false, 12, 9, LoadedImages::MH_DYLIB, uuid }, LoadedImages::MH_MAGIC, 28, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = LoadedImages::machHeader(c.fields);
        const ReadHeader read = readHeader(bytes);
        EXPECT_EQ(read.magic, c.magic);
        EXPECT_EQ(read.cpuSubtype, c.fields.cpuSubtype);
        EXPECT_EQ(read.fileType, c.fields.fileType);
        EXPECT_EQ(read.commandCount, c.commands);
        EXPECT_EQ(read.bytesWalked, read.commandsSize);
        // A header is exactly its fixed part plus its commands. Each case expects one command
        // fewer when there is no UUID, so LC_UUID is written only when a UUID is given.
        EXPECT_EQ(bytes.size(), c.headerSize + read.commandsSize);
        EXPECT_EQ(read.uuid, c.fields.uuid);
    }
}

TEST_F(LoadedImagesTest, ATestsListStandsUntilReset)
{
    // The list set here replaces the real one. It holds a single dylib with no UUID.
    LoadedImages::setImagesForTesting({ { "/usr/lib/libSystem.B.dylib",
        LoadedImages::machHeader({ false, 12, 9, LoadedImages::MH_DYLIB, std::nullopt }) } });
    EXPECT_EQ(_dyld_image_count(), 1u);
    EXPECT_EQ(readHeader(_dyld_get_image_header(0)).fileType, LoadedImages::MH_DYLIB);
    // Index 1 is past the single test entry, so it reads as empty.
    EXPECT_EQ(_dyld_get_image_header(1), "");

    LoadedImages::resetForTesting();
    ASSERT_GE(_dyld_image_count(), 1u);
    // Once reset, the real list returns, and its first image is the executable again.
    EXPECT_EQ(readHeader(_dyld_get_image_header(0)).fileType, LoadedImages::MH_EXECUTE);
}

} // namespace
