#pragma once

// The application the platform is answering for: its process (see Process.h), sandbox folder,
// bundle, user defaults and notification centre. On the simulated phone several applications
// share one program, so the shared instances of the platform (`NSUserDefaults::standardUserDefaults`,
// `NSNotificationCenter::defaultCenter`, `NSBundle::mainBundle`, the search paths) answer for the
// current context: the process whose work the calling thread runs, which the dispatch layer
// carries with every queued task; on the main thread outside any task, the front application's,
// which the phone sets. Code outside any application gets a default context, with an empty bundle
// and a sandbox in a fresh temporary folder that is removed at exit.
//
// Ending the context ends the application's process: its queued work, timers and shared instances
// go (Process::end), its user defaults are written one last time, its notification centre's
// observers are dropped, and from then on writes made for it through the platform's file
// functions are refused.
//
//   auto context = ApplicationContext::create(deviceDir / "Applications" / "fieldlark", bundle);
//   ApplicationContext::Scope scope(context.value());   // current on this thread until the scope ends

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/dispatch/Process.h"
#include "platform/foundation/Result.h"

namespace platform {

class NSBundle;
class NSError;
class NSNotificationCenter;
class NSUserDefaults;

class ApplicationContext : public Process {
public:
    // Creates the sandbox folders (Documents, Library, Library/Caches, Library/Preferences, tmp)
    // under `sandboxRoot` where they are missing; fails when they cannot be made.
    static Result<std::shared_ptr<ApplicationContext>> create(std::filesystem::path sandboxRoot,
        std::shared_ptr<NSBundle> bundle);
    static std::shared_ptr<ApplicationContext> current();
    // The context of main-thread code outside any task (the front application); null puts the
    // default one back.
    static void setCurrent(std::shared_ptr<ApplicationContext> context);

    // Makes a context current on this thread for its lifetime and then puts the previous one back;
    // null: the default context.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<ApplicationContext> context)
            : scope_(std::move(context))
        {
        }

    private:
        Process::Scope scope_;
    };

    ~ApplicationContext();
    ApplicationContext(const ApplicationContext&) = delete;
    ApplicationContext& operator=(const ApplicationContext&) = delete;

    const std::filesystem::path& sandboxRoot() const { return sandboxRoot_; }
    const std::shared_ptr<NSBundle>& mainBundle() const { return bundle_; }
    // Library/Preferences/<bundle identifier>.json
    std::filesystem::path preferencesFile() const;
    // Made on first use and kept for the life of the context.
    std::shared_ptr<NSUserDefaults> userDefaults();
    std::shared_ptr<NSNotificationCenter> notificationCenter();
    // Set once the process has ended and its last writes are done: the platform's file functions
    // refuse writes made for it from then on.
    bool isSandboxClosed() const { return sandboxClosed_.load(std::memory_order_acquire); }

protected:
    void processWillEnd() override;

private:
    ApplicationContext(std::filesystem::path sandboxRoot, std::shared_ptr<NSBundle> bundle);
    static std::shared_ptr<ApplicationContext> defaultContext();

    std::filesystem::path sandboxRoot_;
    std::shared_ptr<NSBundle> bundle_;
    std::mutex mutex_;
    std::shared_ptr<NSUserDefaults> userDefaults_;
    std::shared_ptr<NSNotificationCenter> notificationCenter_;
    std::atomic<bool> sandboxClosed_ { false };
};

namespace detail {
// The refusal the platform's file functions answer for a write made for an ended process; none
// while the current context may write.
std::optional<NSError> writeRefusedAfterProcessEnd(const std::filesystem::path& path);
} // namespace detail

} // namespace platform
