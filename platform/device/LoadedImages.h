#pragma once

// The images loaded into the application's process, in load order, as the phone's dynamic loader
// lists them: the application's executable first, then the system libraries. Each image is
// described by its Mach-O header and the load commands that follow it, as bytes in the phone's
// little-endian order, so code that looks for a build UUID or a processor subtype walks them as
// it would on the phone.
//
// The simulated phone is a 32-bit ARMv7 device: its executable has a 32-bit header (magic
// 0xfeedface, processor type ARM, subtype 9), a text segment command and an LC_UUID command whose
// 16 bytes come from this build's own identifier (the GNU build-id of the running program), so
// one build always reports the same UUID and another build a different one.
//
//   for (std::uint32_t i = 0; i < _dyld_image_count(); ++i) {
//       const std::string header = _dyld_get_image_header(i);
//       ...
//   }
//
// Tests replace the list to reach what a phone can show: no executable, an executable without a
// UUID, a 64-bit one. Thread-safe.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct LoadedImage {
    std::string name;
    // The Mach-O header and its load commands.
    std::string header;
};

// What a header is made from.
struct MachHeaderFields {
    bool is64Bit = false;
    std::uint32_t cpuType = 12; // CPU_TYPE_ARM
    std::uint32_t cpuSubtype = 9; // CPU_SUBTYPE_ARM_V7
    std::uint32_t fileType = 2; // MH_EXECUTE
    // No LC_UUID command without one.
    std::optional<std::array<std::uint8_t, 16>> uuid;
};

class LoadedImages {
public:
    static constexpr std::uint32_t MH_MAGIC = 0xfeedface;
    static constexpr std::uint32_t MH_MAGIC_64 = 0xfeedfacf;
    static constexpr std::uint32_t MH_EXECUTE = 2;
    static constexpr std::uint32_t MH_DYLIB = 6;
    static constexpr std::uint32_t LC_SEGMENT = 0x1;
    static constexpr std::uint32_t LC_SEGMENT_64 = 0x19;
    static constexpr std::uint32_t LC_UUID = 0x1b;

    LoadedImages() = delete;

    static std::vector<LoadedImage> images();
    static void setImagesForTesting(std::vector<LoadedImage> images);
    // Back to the phone's own list.
    static void resetForTesting();

    // A header (28 bytes, or 32 for 64-bit) followed by a "__TEXT" segment command and, when
    // `fields` has a UUID, an LC_UUID command.
    static std::string machHeader(const MachHeaderFields& fields);
    // This build's UUID: the first 16 bytes of the running program's GNU build-id; nothing when
    // the program was linked without one.
    static std::optional<std::array<std::uint8_t, 16>> buildUUID();
};

std::uint32_t _dyld_image_count();
// The header bytes of the image at `index`; empty past the end of the list.
std::string _dyld_get_image_header(std::uint32_t index);
// The image's path; empty past the end of the list.
std::string _dyld_get_image_name(std::uint32_t index);

} // namespace platform
