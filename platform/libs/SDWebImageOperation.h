#pragma once

// Something under way that the remote-image code can call off: a cache look-up, a download, or a
// look-up followed by a download. Once cancelled, it reports nothing more. Thread-safe.

#include <atomic>

namespace platform {

class SDWebImageOperation {
public:
    SDWebImageOperation() = default;
    virtual ~SDWebImageOperation() = default;
    SDWebImageOperation(const SDWebImageOperation&) = delete;
    SDWebImageOperation& operator=(const SDWebImageOperation&) = delete;

    virtual void cancel() { cancelled_ = true; }
    bool isCancelled() const { return cancelled_; }

private:
    std::atomic<bool> cancelled_ = false;
};

} // namespace platform
