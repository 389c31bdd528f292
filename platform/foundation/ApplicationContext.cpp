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
    // Never destroyed: the shared instances made outside any application may ask for the default
    // context in their own destructors, which a static destroyed at exit would answer with itself
    // while it is being destroyed.
    static const auto* context = new std::shared_ptr<ApplicationContext>([] {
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
    }());
    return *context;
}

std::shared_ptr<ApplicationContext> ApplicationContext::current()
{
    if (auto context = std::dynamic_pointer_cast<ApplicationContext>(Process::current()))
        return context;
    return defaultContext();
}

void ApplicationContext::setCurrent(std::shared_ptr<ApplicationContext> context)
{
    Process::setMainThreadProcess(std::move(context));
}

void ApplicationContext::processWillEnd()
{
    std::shared_ptr<NSUserDefaults> defaults;
    std::shared_ptr<NSNotificationCenter> center;
    {
        std::lock_guard lock(mutex_);
        defaults = userDefaults_;
        center = notificationCenter_;
    }
    // What the application set reaches its file, as the platform saves the defaults at the end.
    if (defaults)
        defaults->synchronize();
    sandboxClosed_.store(true, std::memory_order_release);
    if (center)
        center->removeAllObservers();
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

namespace detail {

std::optional<NSError> writeRefusedAfterProcessEnd(const std::filesystem::path& path)
{
    const std::shared_ptr<Process> process = Process::current();
    const auto* context = dynamic_cast<const ApplicationContext*>(process.get());
    if (!context || !context->isSandboxClosed())
        return std::nullopt;
    return fileError(std::make_error_code(std::errc::permission_denied), path, FileAccess::Write);
}

} // namespace detail

} // namespace platform
