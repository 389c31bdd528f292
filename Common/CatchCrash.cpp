#include "Common/CatchCrash.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/NSPathUtilities.h"

namespace {

// The calls the current application made, kept in its process beside its catcher. Main thread
// only, as the catcher's operations.
struct CatchCrashCallLog {
    std::vector<std::string> calls;
    std::function<void(std::string_view)> observer;
};

std::shared_ptr<CatchCrashCallLog> callLog()
{
    return platform::ApplicationContext::current()->shared<CatchCrashCallLog>(
        [] { return std::make_shared<CatchCrashCallLog>(); });
}

void record(std::string call)
{
    const auto log = callLog();
    log->calls.push_back(call);
    if (log->observer)
        log->observer(call);
}

} // namespace

std::shared_ptr<CatchCrash> CatchCrash::sharedCatchCrash()
{
    return platform::ApplicationContext::current()->shared<CatchCrash>(
        [] { return std::shared_ptr<CatchCrash>(new CatchCrash()); });
}

void CatchCrash::registExceptionHandlerWithRigistId(const std::optional<std::string>& rigistId, bool develop)
{
    rigistId_ = rigistId;
    isDevelop_ = develop;
    handlerInstalled_ = true;
    record("registExceptionHandlerWithRigistId:develop: " + rigistId.value_or("(null)"));
}

void CatchCrash::uploadExceptionHandler(std::function<void(bool accepted)> /*resultBlock*/)
{
    record("uploadExceptionHandler:");
    std::ifstream in(reportFilePath(), std::ios::binary);
    std::stringstream report;
    report << in.rdbuf();
    if (report.str().empty())
        return;
    // FIXME: a waiting report stays on disk until the upload is built; the block is not called
    // because nothing was sent.
}

std::string CatchCrash::reportFilePath()
{
    const auto folders = platform::NSSearchPathForDirectoriesInDomains(platform::NSDocumentDirectory,
        platform::NSUserDomainMask, true);
    const std::filesystem::path documents = folders.empty() ? std::string() : folders.front();
    return (documents / "zozade").string();
}

std::vector<std::string> CatchCrash::callsForTesting()
{
    return callLog()->calls;
}

void CatchCrash::setCallObserverForTesting(std::function<void(std::string_view call)> observer)
{
    callLog()->observer = std::move(observer);
}
