#pragma once

// The loader's trace: when it is on, every load writes one line to the platform's log (NSLog) as
// it completes, with the microseconds it spent in each stage, so a slow path can be taken apart
// without a profiler:
//
//   URL trace: path=queue:NSOperationQueue Main Queue url=http://127.0.0.1:8080/notice
//       task=4 open=9 start=21 wire=55 read=6 handoff=17 completion=3 total=115
//
//  - task: the task made from the request (the session's copy of it, its mailbox);
//  - open: from `resume` (or the synchronous call) to a transfer ready for curl: route, header
//    fields, the time-out armed;
//  - start: the engine taking the transfer and curl writing the request to its connection;
//  - wire: from the request written to the first byte of the reply (the server's time);
//  - read: from that byte to the end of the reply, read, decompressed and handed to the mailbox;
//  - handoff: from the end of the reply to its delivery starting on the task's delivery queue
//    (zero for a synchronous load, which reads its reply on the waiting thread);
//  - completion: the completion block or delegate call (for a synchronous load, waking the
//    caller and handing back the outcome).
// A stage that did not happen (a load that failed before its reply) is left out. Off by default;
// FIELDLARK_URL_TRACE=1 in the environment turns it on when the program starts. Thread-safe.
//
//   URLLoadingTrace::setEnabled(true);
//   NSLogCapture capture;
//   ...  // load
//   capture.lines();  // one "URL trace:" line per load

#include <array>
#include <cstdint>
#include <string>

namespace platform {

class URLLoadingTrace {
public:
    static bool isEnabled();
    static void setEnabled(bool enabled);

    URLLoadingTrace() = delete;
};

namespace detail {

// The moments of one load, in steady-clock nanoseconds (0: not reached). Written by whichever
// thread reaches each moment; the loader's locks and queue hand-offs order those writes before
// the line is written.
class LoadTrace {
public:
    enum class Mark { Made, TaskMade, Resumed, Opened, Sent, FirstByte, Finished, Delivering, Completed, Count };

    static std::int64_t now();
    // Records `mark` at this moment when tracing is on; does nothing otherwise.
    void mark(Mark mark);
    // Records `mark` at `at` (from `now`, read earlier) when tracing is on.
    void markAt(Mark mark, std::int64_t at);
    // Logs the line (when the load was traced), naming how the reply was delivered and the URL.
    void report(const std::string& path, const std::string& url) const;

private:
    std::array<std::int64_t, static_cast<int>(Mark::Count)> at_ {};
};

} // namespace detail

} // namespace platform
