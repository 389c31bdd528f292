#pragma once

// The session-level delegate protocol. A session holds its delegate strongly until it has been
// invalidated, as the platform does: a delegate that owns its session forms a cycle that
// invalidation (finishTasksAndInvalidate / invalidateAndCancel) breaks. The delegate's methods
// run on the session's delegate queue. Task and data delegates (their own headers) extend it.

#include <memory>
#include <optional>

#include "platform/foundation/NSError.h"
#include "platform/net/Forward.h"

namespace platform {

class NSURLSessionDelegate {
public:
    virtual ~NSURLSessionDelegate() = default;

    // The session has been invalidated and every task of it has completed; this is the last
    // call the delegate receives, and the session lets go of it right after.
    virtual void URLSessionDidBecomeInvalidWithError(const std::shared_ptr<NSURLSession>& session,
        const std::optional<NSError>& error)
    {
        (void)session;
        (void)error;
    }
};

} // namespace platform
