#pragma once

// The shared crash catcher. Installed at launch with the last signed-in user name, it writes the
// report of an exception that ends the application into the file "zozade" of the Documents folder
// (one report at a time: a new crash replaces the old one), and uploads that report to the
// field-tools service the next time the application becomes active, deleting the file once the
// service takes it.
//
// Two ways an application dies are caught: an exception that escapes work on the main run loop
// or a queue (the platform's uncaught-exception handler, which runs on the thread that raised and
// then ends the process) and a C++ `std::terminate` (an exception escaping a `noexcept` function,
// or a bare call), whose handler writes the report and then hands over to the handler that was
// there before. The terminate handler belongs to the whole program, so it is installed once and
// only its report path changes with each launch; both handlers write to the path fixed at
// installation, whichever thread they run on.
//
// The report is always written as valid UTF-8 (damaged bytes in the exception's name, reason or
// stack become U+FFFD), and a file that still is not valid is uploaded with the same repair, so a
// damaged report can never stay waiting for ever.
//
// One upload at a time: while one is running, another request sends nothing and never calls its
// block. An accepted upload deletes the file only while it still holds the report that was sent;
// a report written in the meantime waits for the next activation. The upload's completion and the
// result block run on an operation queue of the upload's own.
//
// One catcher per application process, made on first use; it keeps itself alive while an upload
// runs. The operations are called on the main thread.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class ExceptionModel;
namespace platform {
class NSException;
} // namespace platform

class CatchCrash : public std::enable_shared_from_this<CatchCrash> {
public:
    using ResultBlock = std::function<void(bool accepted)>;

    // +[CatchCrash sharedCatchCrash]
    static std::shared_ptr<CatchCrash> sharedCatchCrash();
    ~CatchCrash();

    CatchCrash(const CatchCrash&) = delete;
    CatchCrash& operator=(const CatchCrash&) = delete;

    // -[CatchCrash registExceptionHandlerWithRigistId:develop:]
    void registExceptionHandlerWithRigistId(const std::optional<std::string>& rigistId, bool develop);
    // -[CatchCrash uploadExceptionHandler:]: uploads the waiting report; the block hears YES when
    // the service took it. No report (or an upload already running): nothing is sent and the
    // block is never called.
    void uploadExceptionHandler(ResultBlock resultBlock);
    // -[CatchCrash uploadLogInfo:resultBlock:]: sends a report text.
    void uploadLogInfo(const std::string& log, ResultBlock resultBlock);
    // -[CatchCrash postStringWithModel:]: "&key=value" for every property in declared order,
    // without any escaping (the field-tools service splits the body at its known keys).
    static std::string postStringWithModel(const ExceptionModel& model);
    // -[CatchCrash getCatchCrashPath]: the path fixed at installation, else the current
    // application's.
    std::string getCatchCrashPath() const;
    // -[CatchCrash removeOldLog]
    void removeOldLog() const;
    // -[CatchCrash getCurrentDate]: local time as "yyyy-MM-dd HH:mm:ss".
    static std::string getCurrentDate();

    // The report text of an exception: build UUID, name, reason, stack, 64-bit flag and processor
    // subtype of the application's executable image.
    static std::string reportText(std::string_view name, std::string_view reason,
        const std::vector<std::string>& callStackSymbols);
    // uncaughtExceptionHandler: writes the exception's report to the file at `path`, replacing
    // it atomically, and logs it. Any thread.
    static void writeReport(const std::string& path, const platform::NSException& exception);

    const std::optional<std::string>& rigistId() const { return rigistId_; }
    bool isDevelop() const { return isDevelop_; }
    bool isHandlerInstalled() const { return handlerInstalled_; }
    bool isUploading() const { return uploading_.load(); }
    // The report file's path in the current application's Documents folder.
    static std::string reportFilePath();

    // Testing
    // Told every operation as it is called, as "selector argument".
    static void setCallObserverForTesting(std::function<void(std::string_view call)> observer);

private:
    CatchCrash() = default;

    // The program's terminate handler writes to the latest installation's path; a catcher that
    // goes (its process ended) takes its path back, so a later terminate is not reported as this
    // application's.
    static void installTerminateHandler(const std::string& path);
    static void releaseTerminateHandler(const std::string& path);
    // Sends `text`; on acceptance deletes the file while it still holds `fileBytes`.
    void send(const std::string& text, std::string fileBytes, ResultBlock resultBlock);
    ExceptionModel makeModel(const std::string& text) const;

    std::optional<std::string> rigistId_;
    bool isDevelop_ = false;
    bool handlerInstalled_ = false;
    std::string reportPath_;
    std::atomic<bool> uploading_ { false };
};
