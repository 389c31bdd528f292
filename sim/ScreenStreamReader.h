#pragma once

// The reading side of the screen stream (/api/events), for programs that watch the phone the way
// the page does — the tests and the benchmark: it takes the bytes as they arrive and hands over
// each complete event's data (the screen's JSON text), leaving comment lines (keep-alives) out.
//
//   ScreenStreamReader reader;
//   client.Get("/api/events", [&](const char* data, size_t length) {
//       reader.append(data, length, [&](const std::string& screenJSON) { ... });
//       return keepWatching;
//   });

#include <functional>
#include <string>

namespace sim {

class ScreenStreamReader {
public:
    void append(const char* data, std::size_t length, const std::function<void(const std::string& data)>& onEvent)
    {
        buffer_.append(data, length);
        for (auto end = buffer_.find("\n\n"); end != std::string::npos; end = buffer_.find("\n\n")) {
            const auto event = buffer_.substr(0, end);
            buffer_.erase(0, end + 2);
            if (const auto at = event.find("data: "); at != std::string::npos)
                onEvent(event.substr(at + 6));
        }
    }

private:
    std::string buffer_;
};

} // namespace sim
