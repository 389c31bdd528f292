#pragma once

// The platform's log: one formatted line per call (the same conversions as
// `NSString::stringWithFormat`), written to standard error with a time stamp and the process's
// name and ids. While an `NSLogCapture` exists the lines go to it instead, so tests read what was
// logged. Logging never fails and never throws, whatever the text.
//
//   NSLog("UpLoadCatchCrashCode:%ld", statusCode);
//
//   NSLogCapture capture;            // in a test
//   runTheCode();
//   EXPECT_TRUE(capture.contains("UpLoadCatchCrashCode:500"));

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/NSStringFormat.h"

namespace platform {

// Writes one line as it stands (no formatting).
void NSLogLine(std::string line);

template <class... Args>
void NSLog(std::string_view format, const Args&... args)
{
    NSLogLine(NSString::stringWithFormat(format, args...));
}

// Collects every logged line (the text alone, without time stamp) while it exists; several
// captures at once each get every line. Thread-safe.
class NSLogCapture {
public:
    NSLogCapture();
    ~NSLogCapture();
    NSLogCapture(const NSLogCapture&) = delete;
    NSLogCapture& operator=(const NSLogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view fragment) const;
    void clear();

private:
    friend void NSLogLine(std::string line);
    void append(const std::string& line);

    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace platform
