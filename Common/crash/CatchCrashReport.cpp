// The crash catcher's report: the facts of the application's executable image, the report text,
// and the program-wide terminate handler that writes it.

#include "Common/crash/CatchCrash.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>

#include "base/Hex.h"
#include "platform/device/LoadedImages.h"
#include "platform/foundation/Description.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSStringFormat.h"
#include "platform/foundation/NSStringUTF16.h"

namespace {

constexpr std::uint32_t kCrashMachMagic64 = 0xfeedfacf;
constexpr std::uint32_t kCrashMachMagic64Swapped = 0xcffaedfe;
constexpr std::uint32_t kCrashMachExecute = 2;
constexpr std::uint32_t kCrashLoadCommandUUID = 0x1b;
constexpr std::size_t kCrashHeaderSize32 = 28;
constexpr std::size_t kCrashHeaderSize64 = 32;
constexpr std::size_t kCrashLoadCommandHead = 8;
constexpr std::size_t kCrashUUIDSize = 16;

struct CrashSubtypeName {
    std::uint32_t subtype;
    const char* name;
};

constexpr CrashSubtypeName kCrashSubtypeNames[] = {
    { 0, "CPU_SUBTYPE_ARM_ALL" },
    { 5, "CPU_SUBTYPE_ARM_V4T" },
    { 6, "CPU_SUBTYPE_ARM_V6" },
    { 7, "CPU_SUBTYPE_ARM_V5TEJ" },
    { 8, "CPU_SUBTYPE_ARM_XSCALE" },
    { 9, "CPU_SUBTYPE_ARM_V7" },
    { 10, "CPU_SUBTYPE_ARM_V7F" },
    { 11, "CPU_SUBTYPE_ARM_V7S" },
    { 12, "CPU_SUBTYPE_ARM_V7K" },
    { 14, "CPU_SUBTYPE_ARM_V6M" },
    { 15, "CPU_SUBTYPE_ARM_V7M" },
    { 16, "CPU_SUBTYPE_ARM_V7EM" },
};

// What the report says about the executable image; all absent (and 32-bit) without one.
struct CrashImageFacts {
    std::optional<std::string> uuid;
    std::optional<std::string> subtypeName;
    bool is64Bit = false;
};

// A 32-bit word of the header in the phone's byte order; nothing past the header's end.
std::optional<std::uint32_t> crashHeaderWord(const std::string& header, std::size_t offset)
{
    if (offset > header.size() || header.size() - offset < 4)
        return std::nullopt;
    std::uint32_t word = 0;
    for (int index = 3; index >= 0; --index)
        word = (word << 8) | static_cast<unsigned char>(header[offset + index]);
    return word;
}

std::optional<std::string> crashSubtypeName(std::uint32_t subtype)
{
    for (const auto& entry : kCrashSubtypeNames) {
        if (entry.subtype == subtype)
            return std::string(entry.name);
    }
    return std::nullopt;
}

// The first LC_UUID command's 16 bytes in the upper-case 8-4-4-4-12 form. The walk trusts nothing
// of the image: a command head or a command that does not fit in the bytes there are, or a size
// below a command head's (which would never move on), ends it without a UUID.
std::optional<std::string> crashImageUUID(const std::string& header, std::size_t headerSize)
{
    const auto commandCount = crashHeaderWord(header, 16);
    if (!commandCount || header.size() < headerSize)
        return std::nullopt;
    std::size_t offset = headerSize;
    for (std::uint32_t index = 0; index < *commandCount; ++index) {
        const auto command = crashHeaderWord(header, offset);
        const auto size = crashHeaderWord(header, offset + 4);
        if (!command || !size || *size < kCrashLoadCommandHead || *size > header.size() - offset)
            return std::nullopt;
        if (*command == kCrashLoadCommandUUID) {
            if (*size < kCrashLoadCommandHead + kCrashUUIDSize)
                return std::nullopt;
            std::string text;
            const auto* bytes = reinterpret_cast<const unsigned char*>(header.data() + offset + kCrashLoadCommandHead);
            for (std::size_t byte = 0; byte < kCrashUUIDSize; ++byte) {
                if (byte == 4 || byte == 6 || byte == 8 || byte == 10)
                    text += '-';
                base::appendHexByte(text, bytes[byte], base::HexCase::Upper);
            }
            return text;
        }
        offset += *size;
    }
    return std::nullopt;
}

// The loaded images in load order; the first whose header names it an executable.
CrashImageFacts crashExecutableImageFacts()
{
    CrashImageFacts facts;
    const std::uint32_t count = platform::_dyld_image_count();
    for (std::uint32_t index = 0; index < count; ++index) {
        const std::string header = platform::_dyld_get_image_header(index);
        const auto magic = crashHeaderWord(header, 0);
        const auto subtype = crashHeaderWord(header, 8);
        const auto fileType = crashHeaderWord(header, 12);
        if (!magic || !subtype || !fileType || *fileType != kCrashMachExecute)
            continue;
        facts.is64Bit = *magic == kCrashMachMagic64 || *magic == kCrashMachMagic64Swapped;
        facts.subtypeName = crashSubtypeName(*subtype);
        facts.uuid = crashImageUUID(header, facts.is64Bit ? kCrashHeaderSize64 : kCrashHeaderSize32);
        return facts;
    }
    return facts;
}

void crashWriteReportText(const std::string& path, const std::string& text)
{
    platform::NSLog("exceptionInfo:%@", text);
    // Atomic: the file is replaced whole, never left holding part of a report.
    if (!platform::NSData::writeToFile(text, path, true))
        platform::NSLog("CatchCrash: the report could not be written to %@", path);
}

// The program's terminate handler and where it writes. One for the whole program, as
// `std::set_terminate` is; the path is the latest installation's.
struct CrashTerminateState {
    std::mutex mutex;
    std::string path;
    std::terminate_handler previous = nullptr;
};

CrashTerminateState& crashTerminateState()
{
    static CrashTerminateState state;
    return state;
}

// Set while a report is being written from the terminate handler, so a second terminate on the
// way (a failure while writing) goes straight on to the previous handler.
std::atomic<bool> crashTerminateWriting { false };

[[noreturn]] void crashOnTerminate()
{
    auto& state = crashTerminateState();
    std::string path;
    std::terminate_handler previous = nullptr;
    {
        std::lock_guard lock(state.mutex);
        path = state.path;
        previous = state.previous;
    }
    if (!path.empty() && !crashTerminateWriting.exchange(true)) {
        try {
            if (const std::exception_ptr inFlight = std::current_exception()) {
                CatchCrash::writeReport(path, platform::NSException::exceptionFromExceptionPtr(inFlight));
            } else {
                crashWriteReportText(path,
                    CatchCrash::reportText("std::terminate", "terminate called without an active exception",
                        platform::NSException::currentCallStack()));
            }
        } catch (...) {
            // Nothing more can be done for the report; the program ends all the same.
        }
    }
    if (previous)
        previous();
    std::abort();
}

} // namespace

std::string CatchCrash::reportText(std::string_view name, std::string_view reason,
    const std::vector<std::string>& callStackSymbols)
{
    const CrashImageFacts image = crashExecutableImageFacts();
    std::optional<std::string> stack;
    if (!callStackSymbols.empty()) {
        nlohmann::json symbols = nlohmann::json::array();
        for (const auto& symbol : callStackSymbols)
            symbols.push_back(platform::NSString::stringWithUTF8BytesLossy(symbol));
        stack = platform::describe(symbols);
    }
    const std::string text
        = platform::NSString::stringWithFormat("UUID:%@\n Exception name：%@\n Exception reason：%@\nException "
                                               "stack：%@\n \nis64Bit:%@ \n\nbulidCupsubtype:%@ \n",
            image.uuid, platform::NSString::stringWithUTF8BytesLossy(name),
            platform::NSString::stringWithUTF8BytesLossy(reason), stack, std::string(image.is64Bit ? "YES" : "NO"),
            image.subtypeName);
    // Every part is repaired already; this keeps the whole text valid whatever the description did.
    return platform::NSString::stringWithUTF8BytesLossy(text);
}

void CatchCrash::writeReport(const std::string& path, const platform::NSException& exception)
{
    crashWriteReportText(path, reportText(exception.name(), exception.reason(), exception.callStackSymbols()));
}

void CatchCrash::installTerminateHandler(const std::string& path)
{
    auto& state = crashTerminateState();
    std::lock_guard lock(state.mutex);
    state.path = path;
    // Each launch installs again: the handler it replaces may be this one, which must never
    // become its own predecessor.
    const std::terminate_handler replaced = std::set_terminate(crashOnTerminate);
    if (replaced != crashOnTerminate)
        state.previous = replaced;
}

void CatchCrash::releaseTerminateHandler(const std::string& path)
{
    auto& state = crashTerminateState();
    std::lock_guard lock(state.mutex);
    if (state.path == path)
        state.path.clear();
}
