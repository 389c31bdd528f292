#pragma once

// Facts about the running process: its name and id, and fresh globally unique texts.

#include <string>

namespace platform {

class NSProcessInfo {
public:
    static NSProcessInfo& processInfo();

    NSProcessInfo(const NSProcessInfo&) = delete;
    NSProcessInfo& operator=(const NSProcessInfo&) = delete;

    std::string processName() const;
    int processIdentifier() const;
    // A new text on every call, unique across processes and time:
    // "<UUID>-<process id>-<16 hexadecimal digits of a counter>".
    std::string globallyUniqueString() const;

private:
    NSProcessInfo() = default;
};

} // namespace platform
