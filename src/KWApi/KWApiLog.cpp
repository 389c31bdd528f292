#include "src/KWApi/KWApiLog.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSPathUtilities.h"

namespace {

constexpr std::size_t kCopyPiece = 16384;

// The open log file of the application; closed when its process ends.
struct KWApiLogFile {
    ~KWApiLogFile()
    {
        if (file)
            std::fclose(file);
    }
    std::mutex mutex;
    std::FILE* file = nullptr;
};

std::shared_ptr<KWApiLogFile> logFile()
{
    return platform::ApplicationContext::current()->shared<KWApiLogFile>(
        [] { return std::make_shared<KWApiLogFile>(); });
}

struct Stamp {
    std::tm local {};
    int millisecond = 0;
};

Stamp now()
{
    const auto time = std::chrono::system_clock::now();
    const auto seconds = std::chrono::system_clock::to_time_t(time);
    Stamp stamp;
    localtime_r(&seconds, &stamp.local);
    stamp.millisecond = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count() % 1000);
    return stamp;
}

std::string lineStamp(const Stamp& s)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4d-%.2d-%.2d:%.2d:%.2d:%.2d:%.3d", s.local.tm_year + 1900, s.local.tm_mon + 1,
        s.local.tm_mday, s.local.tm_hour, s.local.tm_min, s.local.tm_sec, s.millisecond);
    return text;
}

std::string sourceTag(std::string_view sourcePath, int line)
{
    const auto slash = sourcePath.rfind('/');
    std::string name(slash == std::string_view::npos ? sourcePath : sourcePath.substr(slash + 1));
    if (name.size() > 63)
        name.resize(63);
    if (name.empty())
        return {};
    return name + ":" + std::to_string(line) + " ";
}

// Keeps the last 512 KiB of a log that has grown past 1 MiB, copied in pieces through a scratch
// file; when the log cannot be removed the scratch file goes instead and the log stays whole.
void trim(const std::filesystem::path& log, const std::filesystem::path& scratch)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(log, error);
    if (error || static_cast<long long>(size) <= kKWApiLogMaxBytes)
        return;
    std::filesystem::remove(scratch, error);
    {
        std::ifstream in(log, std::ios::binary);
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        if (!in || !out)
            return;
        in.seekg(static_cast<std::streamoff>(size - kKWApiLogKeptBytes));
        char piece[kCopyPiece];
        while (in.read(piece, sizeof piece) || in.gcount() > 0)
            out.write(piece, in.gcount());
    }
    if (std::filesystem::remove(log, error) && !error)
        std::filesystem::rename(scratch, log, error);
    else
        std::filesystem::remove(scratch, error);
}

std::FILE* open(const Stamp& stamp)
{
    const auto folders = platform::NSSearchPathForDirectoriesInDomains(platform::NSDocumentDirectory,
        platform::NSUserDomainMask, true);
    if (folders.empty())
        return nullptr;
    const std::filesystem::path folder(folders.front());
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const auto log = folder / "KWApi.log";
    trim(log, folder / "KWApiTemp.log");
    std::FILE* file = std::fopen(log.c_str(), "ab");
    if (!file)
        return nullptr;
    std::fprintf(file, "\n\n\n\n\n********** BEGIN LOG ON %04d-%02d-%02d %02d:%02d:%02d **********\n",
        stamp.local.tm_year + 1900, stamp.local.tm_mon + 1, stamp.local.tm_mday, stamp.local.tm_hour,
        stamp.local.tm_min, stamp.local.tm_sec);
    return file;
}

} // namespace

void KWApiLogLine(std::string_view sourcePath, int line, const std::string& message)
{
    const Stamp stamp = now();
    const std::string text = "-KWAPI- " + sourceTag(sourcePath, line) + message;
    platform::NSLogLine(lineStamp(stamp) + " " + text);
    const auto log = logFile();
    std::lock_guard lock(log->mutex);
    if (!log->file)
        log->file = open(stamp);
    if (!log->file)
        return;
    std::fprintf(log->file, "%s%s\n", lineStamp(stamp).c_str(), text.c_str());
    std::fflush(log->file);
}
