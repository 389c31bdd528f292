#pragma once

// The application the platform is answering for: its sandbox folder, its bundle, its user
// defaults and its notification centre. On the simulated phone several applications share one
// process, so the shared instances of the platform (`NSUserDefaults::standardUserDefaults`,
// `NSNotificationCenter::defaultCenter`, `NSBundle::mainBundle`, the search paths) answer for the
// current context, which the device layer sets when it runs an application's code, and tests set
// for their own.
//
// The current context is process-wide, not per thread: work an application has sent to a worker
// sees the context current when it asks. Until one is set, a default context answers, with an
// empty bundle and a sandbox in a fresh temporary folder that is removed at exit.
//
//   auto context = ApplicationContext::create(deviceDir / "Applications" / "fieldlark", bundle);
//   ApplicationContext::Scope scope(context.value());   // current until the scope ends

#include <filesystem>
#include <memory>
#include <mutex>

#include "platform/foundation/Result.h"

namespace platform {

class NSBundle;
class NSNotificationCenter;
class NSUserDefaults;

class ApplicationContext : public std::enable_shared_from_this<ApplicationContext> {
public:
    // Creates the sandbox folders (Documents, Library, Library/Caches, Library/Preferences, tmp)
    // under `sandboxRoot` where they are missing; fails when they cannot be made.
    static Result<std::shared_ptr<ApplicationContext>> create(std::filesystem::path sandboxRoot,
        std::shared_ptr<NSBundle> bundle);
    static std::shared_ptr<ApplicationContext> current();
    // A null context puts the default one back.
    static void setCurrent(std::shared_ptr<ApplicationContext> context);

    // Makes a context current for its lifetime and then puts the previous one back.
    class Scope {
    public:
        explicit Scope(std::shared_ptr<ApplicationContext> context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<ApplicationContext> previous_;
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

private:
    ApplicationContext(std::filesystem::path sandboxRoot, std::shared_ptr<NSBundle> bundle);
    static std::shared_ptr<ApplicationContext> defaultContext();

    std::filesystem::path sandboxRoot_;
    std::shared_ptr<NSBundle> bundle_;
    std::mutex mutex_;
    std::shared_ptr<NSUserDefaults> userDefaults_;
    std::shared_ptr<NSNotificationCenter> notificationCenter_;
};

} // namespace platform
