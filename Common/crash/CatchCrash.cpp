/*
 * Keeps crash reports in one file under Documents and posts them, or any log text, as a form body
 * to the field tools service. Registration fixes the report path and installs the
 * uncaught-exception and terminate handlers that write to it. Uploading reads the file, builds an
 * ExceptionModel, flattens it into key=value pairs and posts it. The uploading_ flag admits one
 * upload at a time and is cleared in the completion. The file is deleted only after a successful
 * reply, and only while it still holds what was sent.
 */
#include "Common/crash/CatchCrash.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "Common/crash/DeviceType.h"
#include "Common/models/ExceptionModel.h"
#include "Common/net/HVKReplyEnvelope.h"
#include "Common/net/ServiceConfig.h"
#include "platform/device/OpenUDID.h"
#include "platform/dispatch/NSOperationQueue.h"
#include "platform/foundation/ApplicationContext.h"
#include "platform/foundation/Description.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSDateFormatter.h"
#include "platform/foundation/NSException.h"
#include "platform/foundation/NSJSONSerialization.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSStringUTF16.h"
#include "platform/foundation/UIDevice.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLConnection.h"
#include "platform/uikit/UIScreen.h"

namespace {

constexpr char kCatchCrashEndpointPath[] = "/crash/ios/handleException?";
// The request timeout, in seconds.
constexpr double kCatchCrashUploadTimeout = 10;

// Who hears the calls the current application makes, kept in its process beside its catcher.
// Main thread only, as the catcher's operations.
struct CatchCrashCallObserver {
    std::function<void(std::string_view)> observer;
};

// Created on first use and then shared by everything in the same application context.
std::shared_ptr<CatchCrashCallObserver> catchCrashCallObserver()
{
    return platform::ApplicationContext::current()->shared<CatchCrashCallObserver>(
        [] { return std::make_shared<CatchCrashCallObserver>(); });
}

void recordCatchCrashCall(const std::string& call)
{
    // Only registration and uploadExceptionHandler report here; uploadLogInfo does not.
    if (const auto& observer = catchCrashCallObserver()->observer)
        observer(call);
}

std::optional<nlohmann::json> catchCrashInfoValue(const char* key)
{
    return platform::NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
}

// How a value of the record reads in the body: a text as itself, a number in decimal, nothing as
// the null object's text.
std::string catchCrashBodyText(const nlohmann::ordered_json& value)
{
    // Example: 42 gives "42" and a null gives the null description. Reals, bools and containers
    // are dumped as compact JSON, with invalid UTF-8 replaced.
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer())
        return std::to_string(value.get<std::int64_t>());
    if (value.is_null())
        return platform::NSNullDescription;
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// Deletes the report file only while it holds `sent`. The file is moved aside first, so a report
// written at this moment (a crash on another thread replaces the file by renaming) is never the
// one deleted: when the moved file is not the one sent, it goes back unless a newer one has taken
// its place meanwhile.
void removeReportIfItHolds(const std::string& path, const std::string& sent)
{
    std::error_code error;
    // The random suffix keeps two overlapping removals from choosing the same aside name.
    const std::string aside = path + ".sent-" + std::to_string(std::random_device {}());
    // When the rename fails, for example because no file exists any more, nothing is touched.
    std::filesystem::rename(path, aside, error);
    if (error)
        return;
    const auto held = platform::NSData::dataWithContentsOfFile(aside);
    // The file goes back only when it could be read and differs from what was sent. An unreadable
    // aside file is removed like a matching one.
    if (held && *held != sent) {
        // A hard link, unlike a rename, fails when the path already exists, so a report written
        // meanwhile stays and the moved one is dropped.
        std::filesystem::create_hard_link(aside, path, error);
        if (error)
            platform::NSLog("CatchCrash: a newer report took the place of one written during the upload");
    }
    // When the link was made, the report still lives under path, so removing the aside name
    // deletes only the extra link.
    std::filesystem::remove(aside, error);
}

} // namespace

std::shared_ptr<CatchCrash> CatchCrash::sharedCatchCrash()
{
    // Built with new inside the factory because make_shared cannot reach the constructor.
    return platform::ApplicationContext::current()->shared<CatchCrash>(
        [] { return std::shared_ptr<CatchCrash>(new CatchCrash()); });
}

CatchCrash::~CatchCrash()
{
    // Only a catcher that registered installed a terminate handler, so only it releases one.
    if (!reportPath_.empty())
        releaseTerminateHandler(reportPath_);
}

void CatchCrash::registExceptionHandlerWithRigistId(const std::optional<std::string>& rigistId, bool develop)
{
    rigistId_ = rigistId;
    isDevelop_ = develop;
    handlerInstalled_ = true;
    recordCatchCrashCall("registExceptionHandlerWithRigistId:develop: " + rigistId.value_or("(null)"));

    // Fixed now: the handlers may run on a worker, after the application's context has started
    // to go.
    reportPath_ = reportFilePath();
    // The handler captures the path by value, so writing a report never touches the catcher
    // itself.
    platform::NSSetUncaughtExceptionHandler(
        [path = reportPath_](const platform::NSException& exception) { writeReport(path, exception); });
    installTerminateHandler(reportPath_);
}

void CatchCrash::uploadExceptionHandler(ResultBlock resultBlock)
{
    recordCatchCrashCall("uploadExceptionHandler:");
    // An early exit avoids reading the file while an upload runs. send repeats the test
    // atomically. The result block is not called on this path.
    if (uploading_.load())
        return;
    const auto bytes = platform::NSData::dataWithContentsOfFile(getCatchCrashPath());
    // A missing or empty file sends nothing, and the result block is never called.
    if (!bytes || bytes->empty())
        return;
    // A report that is not valid UTF-8 (written by an older build, or damaged on the disk) goes
    // out repaired rather than waiting for ever.
    const std::string text = platform::NSString::stringWithUTF8BytesLossy(*bytes);
    platform::NSLog("_rigistId is %@ log is %@", rigistId_, text);
    // The raw bytes travel alongside the repaired text, so the deletion check compares against the
    // exact file contents.
    send(text, *bytes, std::move(resultBlock));
}

void CatchCrash::uploadLogInfo(const std::string& log, ResultBlock resultBlock)
{
    // The log itself serves as the bytes to compare, so an accepted log removes the report file
    // only if that file holds exactly this log.
    send(log, log, std::move(resultBlock));
}

void CatchCrash::send(const std::string& text, std::string fileBytes, ResultBlock resultBlock)
{
    // exchange sets the flag and returns its old value, so a second overlapping call returns at
    // once without calling its result block.
    if (uploading_.exchange(true))
        return;
    const auto config = ServiceConfig::current();
    const auto base
        = config.baseURL(isDevelop_ ? ServiceConfig::Role::FieldToolsDevelop : ServiceConfig::Role::FieldTools);
    const auto url = platform::NSURL::URLWithString(base + kCatchCrashEndpointPath);
    if (!url) {
        // The flag is cleared so a later call can try again, and the caller hears false.
        uploading_ = false;
        if (resultBlock)
            resultBlock(false);
        return;
    }
    auto request = platform::NSMutableURLRequest::requestWithURLCachePolicyTimeoutInterval(url,
        platform::NSURLRequestUseProtocolCachePolicy, kCatchCrashUploadTimeout);
    request->setHTTPMethod("POST");

    const std::string body = postStringWithModel(makeModel(text));
    platform::NSLog("uploadLogInfo -- paramStr is %@", body);
    request->setHTTPBody(body);

    // The completion keeps the catcher: the one-upload-at-a-time flag lives in it.
    platform::NSURLConnection::sendAsynchronousRequest(request, platform::NSOperationQueue::create(),
        [self = shared_from_this(), path = getCatchCrashPath(), fileBytes = std::move(fileBytes),
            resultBlock = std::move(resultBlock)](std::shared_ptr<platform::NSHTTPURLResponse> response,
            std::optional<std::string> data, std::optional<platform::NSError> connectionError) {
            bool accepted = false;
            if (connectionError) {
                platform::NSLog("UpLoadCatchCrashError:%@%ld", connectionError->localizedDescription(),
                    connectionError->code());
            } else {
                const auto decoded = platform::NSJSONSerialization::JSONObjectWithData(data.value_or(std::string()),
                    platform::NSJSONReadingMutableContainers);
                // The report is kept after a connection error, a reply that does not decode, or an
                // envelope that is not a success.
                accepted = decoded.hasValue() && HVKReplyEnvelope::isSuccess(decoded.value());
                if (accepted)
                    removeReportIfItHolds(path, fileBytes);
                else
                    platform::NSLog("UpLoadCatchCrashCode:%ld", response ? response->statusCode() : 0L);
            }
            // The flag is cleared before the result block runs, so the block may start another
            // upload.
            self->uploading_ = false;
            if (resultBlock)
                resultBlock(accepted);
        });
}

ExceptionModel CatchCrash::makeModel(const std::string& text) const
{
    // A key missing from the info dictionary gives nothing. It is then left out of appName and
    // appVersion, and still formatted in exceptionMsg.
    const auto displayName = catchCrashInfoValue("CFBundleDisplayName");
    const auto shortVersion = catchCrashInfoValue("CFBundleShortVersionString");
    const auto& device = platform::UIDevice::currentDevice();
    const auto bounds = platform::UIScreen::mainScreen().bounds();

    ExceptionModel model;
    model.totalexceptionMsg = text;
    model.exceptionMsg = platform::NSString::stringWithFormat("%@ V%@ CrashInfo", displayName, shortVersion);
    model.packageName = platform::NSBundle::mainBundle()->bundleIdentifier();
    model.deviceId = platform::OpenUDID::value();
    model.exceptionType = "1";
    model.deviceName = DeviceType::getCurrentDeviceModel();
    model.osName = device.systemName();
    model.osVersion = device.systemVersion();
    if (displayName)
        model.appName = platform::describe(*displayName);
    if (shortVersion)
        model.appVersion = platform::describe(*shortVersion);
    // Screen bounds are rounded to whole numbers, so 375 by 667 gives "375_667".
    model.deviceScreen = platform::NSString::stringWithFormat("%0.0f_%0.0f", bounds.size.width, bounds.size.height);
    // The time of the upload, not of the crash.
    model.createTimeL = static_cast<std::int64_t>(platform::NSDate::date().timeIntervalSince1970() * 1000);
    model.userName = rigistId_;
    return model;
}

std::string CatchCrash::postStringWithModel(const ExceptionModel& model)
{
    const auto data = ExceptionModel::getObjectData(model);
    // This dictionary is only logged. The body is built from the model data directly below.
    nlohmann::json dictionary = nlohmann::json::object();
    for (const auto& [key, value] : data.items())
        dictionary[key] = value.is_string() ? nlohmann::json(value.get<std::string>())
            : value.is_null()               ? nlohmann::json(nullptr)
                                            : nlohmann::json(value.get<std::int64_t>());
    platform::NSLog("postStringWithModel -- dic is %@", dictionary);
    std::string body;
    for (const auto& [key, value] : data.items())
        body += "&" + key + "=" + catchCrashBodyText(value);
    platform::NSLog("postStringWithModel -- str is %@", body);
    return body;
}

// Before registration the path is computed afresh on each call.
std::string CatchCrash::getCatchCrashPath() const { return reportPath_.empty() ? reportFilePath() : reportPath_; }

void CatchCrash::removeOldLog() const
{
    std::error_code error;
    // The error_code form of remove reports a missing file in error instead of throwing.
    std::filesystem::remove(getCatchCrashPath(), error);
}

std::string CatchCrash::getCurrentDate()
{
    platform::NSDateFormatter formatter;
    // Formats the current time with the formatter's default time zone.
    formatter.setDateFormat("yyyy-MM-dd HH:mm:ss");
    return formatter.stringFromDate(platform::NSDate::date());
}

std::string CatchCrash::reportFilePath()
{
    const auto folders = platform::NSSearchPathForDirectoriesInDomains(platform::NSDocumentDirectory,
        platform::NSUserDomainMask, true);
    // When no Documents folder is found, the name is joined to an empty path, giving a relative
    // path.
    const std::filesystem::path documents = folders.empty() ? std::string() : folders.front();
    return (documents / "zozade").string();
}

void CatchCrash::setCallObserverForTesting(std::function<void(std::string_view call)> observer)
{
    // Replaces the observer for the whole application context, not only this catcher.
    catchCrashCallObserver()->observer = std::move(observer);
}
