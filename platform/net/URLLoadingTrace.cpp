#include "platform/net/URLLoadingTrace.h"

#include "platform/foundation/NSLog.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

std::atomic<bool>& traceSwitch()
{
    static std::atomic<bool> enabled = [] {
        const char* value = std::getenv("FIELDLARK_URL_TRACE");
        return value && std::strcmp(value, "0") != 0 && *value != '\0';
    }();
    return enabled;
}

} // namespace

bool URLLoadingTrace::isEnabled() { return traceSwitch().load(std::memory_order_relaxed); }

void URLLoadingTrace::setEnabled(bool enabled) { traceSwitch().store(enabled, std::memory_order_relaxed); }

namespace detail {

std::int64_t LoadTrace::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void LoadTrace::mark(Mark mark)
{
    if (URLLoadingTrace::isEnabled())
        at_[static_cast<int>(mark)] = now();
}

void LoadTrace::markAt(Mark mark, std::int64_t at)
{
    if (URLLoadingTrace::isEnabled())
        at_[static_cast<int>(mark)] = at;
}

void LoadTrace::report(const std::string& path, const std::string& url) const
{
    const auto at = [&](Mark mark) { return at_[static_cast<int>(mark)]; };
    if (!URLLoadingTrace::isEnabled() || !at(Mark::Made) || !at(Mark::Completed))
        return;
    std::string line = "URL trace: path=" + path + " url=" + url;
    // Each stage runs from the latest earlier mark that was reached to its own mark.
    const struct {
        const char* name;
        Mark from;
        Mark to;
    } stages[] = {
        { "task", Mark::Made, Mark::TaskMade },
        { "open", Mark::Resumed, Mark::Opened },
        { "start", Mark::Opened, Mark::Sent },
        { "wire", Mark::Sent, Mark::FirstByte },
        { "read", Mark::FirstByte, Mark::Finished },
        { "handoff", Mark::Finished, Mark::Delivering },
        { "completion", Mark::Delivering, Mark::Completed },
    };
    for (const auto& stage : stages) {
        if (at(stage.from) && at(stage.to) && at(stage.to) >= at(stage.from))
            line += " " + std::string(stage.name) + "=" + std::to_string((at(stage.to) - at(stage.from)) / 1000);
    }
    line += " total=" + std::to_string((at(Mark::Completed) - at(Mark::Made)) / 1000);
    NSLogLine(std::move(line));
}

} // namespace detail

} // namespace platform
