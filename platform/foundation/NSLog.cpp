#include "platform/foundation/NSLog.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <errno.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

std::mutex& capturesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<NSLogCapture*>& captures()
{
    static std::vector<NSLogCapture*> list;
    return list;
}

void writeToStandardError(const std::string& line)
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto milliseconds
        = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local {};
    localtime_r(&seconds, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(stderr, "%s.%03d %s[%d:%ld] %s\n", stamp, static_cast<int>(milliseconds),
        program_invocation_short_name, static_cast<int>(::getpid()), static_cast<long>(::syscall(SYS_gettid)),
        line.c_str());
}

} // namespace

void NSLogLine(std::string line)
{
    {
        std::lock_guard lock(capturesMutex());
        if (!captures().empty()) {
            for (NSLogCapture* capture : captures())
                capture->append(line);
            return;
        }
    }
    writeToStandardError(line);
}

NSLogCapture::NSLogCapture()
{
    std::lock_guard lock(capturesMutex());
    captures().push_back(this);
}

NSLogCapture::~NSLogCapture()
{
    std::lock_guard lock(capturesMutex());
    std::erase(captures(), this);
}

std::vector<std::string> NSLogCapture::lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

bool NSLogCapture::contains(std::string_view fragment) const
{
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(),
        [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

void NSLogCapture::clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

void NSLogCapture::append(const std::string& line)
{
    std::lock_guard lock(mutex_);
    lines_.push_back(line);
}

} // namespace platform
