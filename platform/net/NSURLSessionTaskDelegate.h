#pragma once

// The per-task delegate protocol: the end of every task that was made without a completion block.

#include "platform/net/NSURLSessionDelegate.h"

namespace platform {

class NSURLSessionTaskDelegate : public NSURLSessionDelegate {
public:
    // Exactly once per task, after its last data: no error on success (whatever the HTTP status),
    // else the URL-loading error (cancelled, timed out, ...).
    virtual void URLSessionTaskDidCompleteWithError(const std::shared_ptr<NSURLSession>& session,
        const std::shared_ptr<NSURLSessionTask>& task, const std::optional<NSError>& error)
    {
        (void)session;
        (void)task;
        (void)error;
    }
};

} // namespace platform
