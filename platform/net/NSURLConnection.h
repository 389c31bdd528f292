#pragma once

// One-shot loads in the platform's older form.
//
// `sendAsynchronousRequest` loads in the background and runs the completion once on the
// operation queue the caller names (a serial queue of its own when none is). The load keeps
// itself alive: the caller need hold nothing.
//
// `sendSynchronousRequest` blocks the calling thread until the load ends and answers the body (or
// null on failure), filling in the response and the error when asked. The calling thread reads
// the reply itself, on the process's pooled connections, so a synchronous load costs what the
// transfer costs. It is meant for worker threads: its time-out is measured by a timer on the
// main run loop, so on the main thread — which it would block — only the loader's own safety
// limit (the time-out plus 30 s) ends a load that never answers. When the loading application
// ends, the load fails as cancelled and the call returns.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/net/Forward.h"

namespace platform {
class NSOperationQueue;

class NSURLConnection {
public:
    // (response, body, error): on success the response and the whole body, whatever the HTTP
    // status; on failure no response, no body and the error.
    using CompletionHandler = std::function<void(std::shared_ptr<NSHTTPURLResponse> response,
        std::optional<std::string> data, std::optional<NSError> connectionError)>;

    static void sendAsynchronousRequest(const std::shared_ptr<NSURLRequest>& request,
        std::shared_ptr<NSOperationQueue> queue, CompletionHandler completionHandler);
    static std::optional<std::string> sendSynchronousRequest(const std::shared_ptr<NSURLRequest>& request,
        std::shared_ptr<NSHTTPURLResponse>* returningResponse, std::optional<NSError>* error);

    NSURLConnection() = delete;
};

} // namespace platform
