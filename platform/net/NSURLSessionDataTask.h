#pragma once

// A task that loads a reply into memory: the only kind of task sessions make here. It adds
// nothing to NSURLSessionTask; it exists so delegates and task listings carry the platform's type.

#include "platform/net/NSURLSessionTask.h"

namespace platform {

class NSURLSessionDataTask : public NSURLSessionTask {
private:
    friend class NSURLSession;
    using NSURLSessionTask::NSURLSessionTask;
};

} // namespace platform
