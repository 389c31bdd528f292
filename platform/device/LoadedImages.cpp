/*
 * Answers the dynamic loader's image queries for a simulated phone process. The list comes from a
 * test replacement when one is set; otherwise it is built afresh on each call: the executable,
 * whose header carries this build's UUID, then two system libraries with fixed UUIDs. `machHeader`
 * assembles the little-endian Mach-O bytes. The build UUID is read from the running program's ELF
 * notes through `dl_iterate_phdr` and cached. Each of the three `_dyld_` functions takes its own
 * copy of the list, so a count and later lookups by index see the same images only while no test
 * swaps the list between them.
 */
#include "platform/device/LoadedImages.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <mutex>

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSProcessInfo.h"

namespace platform {

namespace {

// Guarded by `mutex`. An empty optional answers the phone's own list, while an engaged but empty
// vector answers no images at all.
struct Override {
    std::mutex mutex;
    std::optional<std::vector<LoadedImage>> images;
};

// A function-local static: it is built on first use and shared by every caller.
Override& replacement()
{
    static Override state;
    return state;
}

// Least significant byte first, in the phone's little-endian order, so 0x1b is written as the
// bytes 1b 00 00 00.
void appendWord(std::string& bytes, std::uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((word >> shift) & 0xff));
}

void appendZeros(std::string& bytes, std::size_t count) { bytes.append(count, '\0'); }

// The build-id note of the main program, found among its program headers.
int findBuildId(dl_phdr_info* info, size_t, void* data)
{
    auto* result = static_cast<std::optional<std::array<std::uint8_t, 16>>*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_NOTE)
            continue;
        // `dlpi_addr` is the load bias; adding `p_vaddr` gives the note segment's address in
        // memory.
        const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + segment.p_vaddr);
        std::size_t left = segment.p_memsz;
        while (left >= sizeof(ElfW(Nhdr))) {
            ElfW(Nhdr) note;
            std::memcpy(&note, at, sizeof note);
            // Name and descriptor are each padded to 4 bytes. A GNU note with a 20-byte build-id
            // has `n_namesz` 4 ("GNU" and its terminator) and `n_descsz` 20, so total is 12 + 4 +
            // 20 = 36 bytes.
            const std::size_t nameSize = (note.n_namesz + 3u) & ~std::size_t(3);
            const std::size_t descSize = (note.n_descsz + 3u) & ~std::size_t(3);
            const std::size_t total = sizeof note + nameSize + descSize;
            // A note that would run past the segment ends the walk of this segment instead of
            // reading beyond it.
            if (total > left)
                break;
            const auto* name = at + sizeof note;
            // Only the first 16 bytes of the descriptor are taken. A shorter build-id is skipped
            // and the walk goes on.
            if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0
                && note.n_descsz >= 16) {
                std::array<std::uint8_t, 16> uuid {};
                std::memcpy(uuid.data(), name + nameSize, uuid.size());
                *result = uuid;
                return 1;
            }
            at += total;
            left -= total;
        }
    }
    // Only the first entry is the main program; the libraries after it are not this build.
    return 1;
}

// Takes the bundle's CFBundleExecutable when it is a non-empty string, else the process name. It
// is joined to the bundle path when the bundle has one, so the name reads as a full path.
std::string executableName()
{
    const auto bundle = NSBundle::mainBundle();
    std::string name;
    if (auto executable = bundle->objectForInfoDictionaryKey("CFBundleExecutable");
        executable && executable->is_string())
        name = executable->get<std::string>();
    if (name.empty())
        name = NSProcessInfo::processInfo().processName();
    if (bundle->bundlePath().empty())
        return name;
    return (bundle->bundlePath() / name).string();
}

// Rebuilt on every call. Only the executable's UUID depends on this build; both libraries are made
// from one set of fields.
std::vector<LoadedImage> phoneImages()
{
    MachHeaderFields executable;
    executable.uuid = LoadedImages::buildUUID();
    MachHeaderFields library;
    library.fileType = LoadedImages::MH_DYLIB;
    library.uuid = std::array<std::uint8_t, 16> { 0x5B, 0x2E, 0x19, 0xA4, 0x7C, 0x31, 0x3F, 0x0D, 0x9E, 0x44, 0x21,
        0x6A, 0xC8, 0x13, 0x77, 0x02 };
    std::vector<LoadedImage> images;
    images.push_back({ executableName(), LoadedImages::machHeader(executable) });
    images.push_back({ "/usr/lib/libobjc.A.dylib", LoadedImages::machHeader(library) });
    // Changes the last byte, so the second library's UUID differs from the first's.
    library.uuid->back() = 0x03;
    images.push_back({ "/usr/lib/libSystem.B.dylib", LoadedImages::machHeader(library) });
    return images;
}

} // namespace

std::vector<LoadedImage> LoadedImages::images()
{
    {
        // The lock is dropped before the phone list is built, so `executableName` and `buildUUID`
        // run unlocked. A replacement is answered as a copy.
        auto& state = replacement();
        std::lock_guard lock(state.mutex);
        if (state.images)
            return *state.images;
    }
    return phoneImages();
}

void LoadedImages::setImagesForTesting(std::vector<LoadedImage> images)
{
    auto& state = replacement();
    std::lock_guard lock(state.mutex);
    state.images = std::move(images);
}

void LoadedImages::resetForTesting()
{
    auto& state = replacement();
    std::lock_guard lock(state.mutex);
    state.images.reset();
}

// For the default 32-bit fields with a UUID: the segment command is 56 bytes and LC_UUID is 24 (8
// of header plus 16). That gives ncmds 2, sizeofcmds 80, and a whole result of 28 + 80 = 108
// bytes.
std::string LoadedImages::machHeader(const MachHeaderFields& fields)
{
    // The text segment command: name "__TEXT", the rest zero.
    std::string segment;
    appendWord(segment, fields.is64Bit ? LC_SEGMENT_64 : LC_SEGMENT);
    appendWord(segment, fields.is64Bit ? 72 : 56);
    segment.append("__TEXT");
    // Pads from the 8 bytes of cmd and cmdsize plus the 6 of "__TEXT" up to the command size: 42
    // zeros for 32-bit, 58 for 64-bit. The padding also fills out the 16-byte segment name.
    appendZeros(segment, (fields.is64Bit ? 72 : 56) - segment.size());

    std::string commands = segment;
    std::uint32_t count = 1;
    if (fields.uuid) {
        appendWord(commands, LC_UUID);
        appendWord(commands, 24);
        commands.append(reinterpret_cast<const char*>(fields.uuid->data()), fields.uuid->size());
        ++count;
    }

    std::string header;
    appendWord(header, fields.is64Bit ? MH_MAGIC_64 : MH_MAGIC);
    appendWord(header, fields.cpuType);
    appendWord(header, fields.cpuSubtype);
    appendWord(header, fields.fileType);
    appendWord(header, count);
    appendWord(header, static_cast<std::uint32_t>(commands.size()));
    appendWord(header, 0x00200085); // MH_NOUNDEFS | MH_DYLDLINK | MH_TWOLEVEL | MH_PIE
    if (fields.is64Bit)
        appendWord(header, 0); // reserved
    return header + commands;
}

std::optional<std::array<std::uint8_t, 16>> LoadedImages::buildUUID()
{
    // Computed once, on the first call; the language guarantees one initialization even across
    // threads. Later calls return the cached value.
    static const std::optional<std::array<std::uint8_t, 16>> uuid = [] {
        std::optional<std::array<std::uint8_t, 16>> found;
        dl_iterate_phdr(&findBuildId, &found);
        return found;
    }();
    return uuid;
}

std::uint32_t _dyld_image_count() { return static_cast<std::uint32_t>(LoadedImages::images().size()); }

std::string _dyld_get_image_header(std::uint32_t index)
{
    auto images = LoadedImages::images();
    // An index past the end answers an empty string. Moving from the local copy leaves the stored
    // list untouched.
    return index < images.size() ? std::move(images[index].header) : std::string();
}

std::string _dyld_get_image_name(std::uint32_t index)
{
    auto images = LoadedImages::images();
    return index < images.size() ? std::move(images[index].name) : std::string();
}

} // namespace platform
