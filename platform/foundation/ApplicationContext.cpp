#include "platform/foundation/ApplicationContext.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

#include "platform/foundation/FileError.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"

namespace platform {

namespace {

std::mutex& currentMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<ApplicationContext>& currentStorage()
{
    static std::shared_ptr<ApplicationContext> context;
    return context;
}

std::filesystem::path& defaultSandboxPath()
{
    static std::filesystem::path path;
    return path;
}

void removeDefaultSandbox()
{
    std::error_code error;
    if (!defaultSandboxPath().empty())
        std::filesystem::remove_all(defaultSandboxPath(), error);
}

} // namespace

ApplicationContext::ApplicationContext(std::filesystem::path sandboxRoot, std::shared_ptr<NSBundle> bundle)
    : sandboxRoot_(std::move(sandboxRoot))
    , bundle_(bundle ? std::move(bundle) : NSBundle::create(nlohmann::json::object()))
{
}

ApplicationContext::~ApplicationContext() = default;

Result<std::shared_ptr<ApplicationContext>> ApplicationContext::create(std::filesystem::path sandboxRoot,
    std::shared_ptr<NSBundle> bundle)
{
    for (const char* folder : { "Documents", "Library/Caches", "Library/Preferences", "tmp" }) {
        std::error_code error;
        std::filesystem::create_directories(sandboxRoot / folder, error);
        if (error) {
            return detail::fileError(error, sandboxRoot / folder, detail::FileAccess::Write);
        }
    }
    return std::shared_ptr<ApplicationContext>(new ApplicationContext(std::move(sandboxRoot), std::move(bundle)));
}

std::shared_ptr<ApplicationContext> ApplicationContext::defaultContext()
{
    static const std::shared_ptr<ApplicationContext> context = [] {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error)
            base = "/tmp";
        defaultSandboxPath() = base / ("fieldlark-sandbox-" + std::to_string(::getpid()));
        std::atexit(removeDefaultSandbox);
        Result<std::shared_ptr<ApplicationContext>> made
            = create(defaultSandboxPath(), NSBundle::create(nlohmann::json::object()));
        if (made.hasValue())
            return made.value();
        // Without a writable folder the context still answers; writes into it fail as errors.
        return std::shared_ptr<ApplicationContext>(
            new ApplicationContext(defaultSandboxPath(), NSBundle::create(nlohmann::json::object())));
    }();
    return context;
}

std::shared_ptr<ApplicationContext> ApplicationContext::current()
{
    {
        std::lock_guard lock(currentMutex());
        if (currentStorage())
            return currentStorage();
    }
    return defaultContext();
}

void ApplicationContext::setCurrent(std::shared_ptr<ApplicationContext> context)
{
    std::lock_guard lock(currentMutex());
    currentStorage() = std::move(context);
}

ApplicationContext::Scope::Scope(std::shared_ptr<ApplicationContext> context)
{
    std::lock_guard lock(currentMutex());
    previous_ = std::move(currentStorage());
    currentStorage() = std::move(context);
}

ApplicationContext::Scope::~Scope()
{
    std::lock_guard lock(currentMutex());
    currentStorage() = std::move(previous_);
}

std::filesystem::path ApplicationContext::preferencesFile() const
{
    std::string identifier = bundle_->bundleIdentifier().value_or("application");
    // The identifier names one file; it may not reach into another folder.
    std::replace(identifier.begin(), identifier.end(), '/', '_');
    if (identifier.empty() || identifier == "." || identifier == "..")
        identifier = "application";
    return sandboxRoot_ / "Library" / "Preferences" / (identifier + ".json");
}

std::shared_ptr<NSUserDefaults> ApplicationContext::userDefaults()
{
    std::lock_guard lock(mutex_);
    if (!userDefaults_)
        userDefaults_ = NSUserDefaults::create(preferencesFile());
    return userDefaults_;
}

std::shared_ptr<NSNotificationCenter> ApplicationContext::notificationCenter()
{
    std::lock_guard lock(mutex_);
    if (!notificationCenter_)
        notificationCenter_ = NSNotificationCenter::create();
    return notificationCenter_;
}

} // namespace platform
