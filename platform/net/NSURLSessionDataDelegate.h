#pragma once

// The data-task delegate protocol: the reply's status and header fields, then its body in chunks,
// for tasks made without a completion block.

#include <functional>
#include <string>

#include "platform/net/NSURLSessionTaskDelegate.h"

namespace platform {

enum NSURLSessionResponseDisposition : long {
    NSURLSessionResponseCancel = 0,
    NSURLSessionResponseAllow = 1,
};

class NSURLSessionDataDelegate : public NSURLSessionTaskDelegate {
public:
    // Nothing more is delivered for the task until `completionHandler` is called (from any
    // thread): Allow goes on, Cancel cancels the task. The default allows at once.
    virtual void URLSessionDataTaskDidReceiveResponseCompletionHandler(const std::shared_ptr<NSURLSession>& session,
        const std::shared_ptr<NSURLSessionDataTask>& dataTask, const std::shared_ptr<NSHTTPURLResponse>& response,
        std::function<void(NSURLSessionResponseDisposition)> completionHandler)
    {
        (void)session;
        (void)dataTask;
        (void)response;
        completionHandler(NSURLSessionResponseAllow);
    }
    virtual void URLSessionDataTaskDidReceiveData(const std::shared_ptr<NSURLSession>& session,
        const std::shared_ptr<NSURLSessionDataTask>& dataTask, const std::string& data)
    {
        (void)session;
        (void)dataTask;
        (void)data;
    }
};

} // namespace platform
