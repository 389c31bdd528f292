#pragma once

// The network manager's companion for one request: it collects the reply's body on the manager's
// delegate queue and, when the transfer ends, hands the decoded JSON (or the transfer error) to
// the request's completion block on the main queue. It decodes away from the main thread, on the
// application process's processing queue, and queues every completion inside one dispatch group
// of that process. The completion block is moved out before it is queued, so it runs exactly
// once; it is released on the main queue, where the screen's captures belong.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/dispatch/DispatchGroup.h"
#include "platform/foundation/NSError.h"
#include "platform/net/Forward.h"

class VcNetManager;

class TaskDelegate {
public:
    // (decoded reply, no error) after a transfer, whatever its HTTP status; (nothing, nothing)
    // when the body is empty or not JSON; (nothing, the error) when the transfer failed or was
    // cancelled.
    using CompletionHandler
        = std::function<void(std::optional<nlohmann::json> responseObject, std::optional<platform::NSError> error)>;

    static std::shared_ptr<TaskDelegate> create();

    TaskDelegate(const TaskDelegate&) = delete;
    TaskDelegate& operator=(const TaskDelegate&) = delete;

    std::shared_ptr<VcNetManager> manager() const { return manager_.lock(); }
    void setManager(std::weak_ptr<VcNetManager> manager) { manager_ = std::move(manager); }
    // Only the delegate queue touches it until the transfer has ended.
    const std::string& mutableData() const { return mutableData_; }
    void setCompletionHandler(CompletionHandler handler) { completionHandler_ = std::move(handler); }

    // Delegate queue.
    void URLSessionDataTaskDidReceiveData(const std::shared_ptr<platform::NSURLSession>& session,
        const std::shared_ptr<platform::NSURLSessionDataTask>& dataTask, const std::string& data);
    void URLSessionTaskDidCompleteWithError(const std::shared_ptr<platform::NSURLSession>& session,
        const std::shared_ptr<platform::NSURLSessionTask>& task, const std::optional<platform::NSError>& error);

    // Completes a request that never reached the network with `error`, on the main queue.
    static void deliverError(CompletionHandler handler, platform::NSError error);

    // Data tasks of all managers are made one after another under this process-wide lock
    // ("qh.hvk.networking.session.manager.creation"). It stands for a synchronous dispatch onto a
    // serial queue, which runs the block on the sender's thread while the queue is free: the same
    // one-at-a-time creation, without sending the sender's thread to sleep for a worker.
    static std::mutex& creationLock();
    // The processing queue and completion group every manager of the current application's
    // process shares.
    static std::shared_ptr<platform::DispatchQueue> processingQueue();
    static std::shared_ptr<platform::DispatchGroup> completionGroup();

private:
    TaskDelegate() = default;

    std::weak_ptr<VcNetManager> manager_;
    std::string mutableData_;
    CompletionHandler completionHandler_;
};
