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
//
// The delegate form (`connectionWithRequest`) starts at once and reports to its delegate on the
// main run loop, where the phone's applications start their connections: the upload's progress
// (the whole body once it has gone out, before the head), the response head, the body in pieces,
// then the end or the failure, once. The running connection keeps itself and its delegate alive
// until that last report, so a caller may start one and keep nothing; `cancel` silences it for
// good. Nothing it loads is kept in a cache.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/net/Forward.h"

namespace platform {
class NSOperationQueue;

class NSURLConnection;

// The delegate of a connection in the delegate form. Every method is optional.
class NSURLConnectionDataDelegate {
public:
    virtual ~NSURLConnectionDataDelegate() = default;
    virtual void connectionDidReceiveResponse(NSURLConnection& connection,
        const std::shared_ptr<NSHTTPURLResponse>& response)
    {
        (void)connection;
        (void)response;
    }
    virtual void connectionDidReceiveData(NSURLConnection& connection, const std::string& data)
    {
        (void)connection;
        (void)data;
    }
    virtual void connectionDidSendBodyData(NSURLConnection& connection, long bytesWritten, long totalBytesWritten,
        long totalBytesExpectedToWrite)
    {
        (void)connection;
        (void)bytesWritten;
        (void)totalBytesWritten;
        (void)totalBytesExpectedToWrite;
    }
    virtual void connectionDidFinishLoading(NSURLConnection& connection) { (void)connection; }
    virtual void connectionDidFailWithError(NSURLConnection& connection, const NSError& error)
    {
        (void)connection;
        (void)error;
    }
};

class NSURLConnection : public std::enable_shared_from_this<NSURLConnection> {
public:
    // (response, body, error): on success the response and the whole body, whatever the HTTP
    // status; on failure no response, no body and the error.
    using CompletionHandler = std::function<void(std::shared_ptr<NSHTTPURLResponse> response,
        std::optional<std::string> data, std::optional<NSError> connectionError)>;

    static void sendAsynchronousRequest(const std::shared_ptr<NSURLRequest>& request,
        std::shared_ptr<NSOperationQueue> queue, CompletionHandler completionHandler);
    static std::optional<std::string> sendSynchronousRequest(const std::shared_ptr<NSURLRequest>& request,
        std::shared_ptr<NSHTTPURLResponse>* returningResponse, std::optional<NSError>* error);

    // The delegate form: starts loading at once (call it on the main thread).
    static std::shared_ptr<NSURLConnection> connectionWithRequest(const std::shared_ptr<NSURLRequest>& request,
        std::shared_ptr<NSURLConnectionDataDelegate> delegate);
    // Stops the load; the delegate hears nothing more.
    void cancel();
    const std::shared_ptr<NSURLRequest>& originalRequest() const { return request_; }

    ~NSURLConnection();
    NSURLConnection(const NSURLConnection&) = delete;
    NSURLConnection& operator=(const NSURLConnection&) = delete;

private:
    class SessionDelegate;
    explicit NSURLConnection(std::shared_ptr<NSURLRequest> request);
    void reportBodySent();

    std::shared_ptr<NSURLRequest> request_;
    // Held until the last report or `cancel`: the connection is the delegate's owner while it runs.
    std::shared_ptr<NSURLConnectionDataDelegate> delegate_;
    std::shared_ptr<NSURLSessionDataTask> task_;
    bool bodyReported_ = false;
};

} // namespace platform
