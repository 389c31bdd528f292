#pragma once

// The shared crash catcher: installed at launch with the last signed-in user name, it keeps the
// report of an uncaught exception in the file "zozade" of the Documents folder and uploads it the
// next time the application becomes active.
//
// FIXME: writing the report, its upload to the field-tools service and the device description
// are not here yet. The catcher keeps what it was given at launch, and an upload request with no
// report waiting does nothing and never calls its block, as the full catcher does.
//
// One catcher per application process, made on first use; a relaunched application starts with a
// catcher that has installed nothing. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CatchCrash {
public:
    // +[CatchCrash sharedCatchCrash]
    static std::shared_ptr<CatchCrash> sharedCatchCrash();

    CatchCrash(const CatchCrash&) = delete;
    CatchCrash& operator=(const CatchCrash&) = delete;

    // -[CatchCrash registExceptionHandlerWithRigistId:develop:]
    void registExceptionHandlerWithRigistId(const std::optional<std::string>& rigistId, bool develop);
    // -[CatchCrash uploadExceptionHandler:]
    void uploadExceptionHandler(std::function<void(bool accepted)> resultBlock);

    const std::optional<std::string>& rigistId() const { return rigistId_; }
    bool isDevelop() const { return isDevelop_; }
    bool isHandlerInstalled() const { return handlerInstalled_; }
    // The report file's path in the current application's Documents folder.
    static std::string reportFilePath();

    // Every operation, as "selector argument", in order.
    static std::vector<std::string> callsForTesting();
    static void setCallObserverForTesting(std::function<void(std::string_view call)> observer);

private:
    CatchCrash() = default;

    std::optional<std::string> rigistId_;
    bool isDevelop_ = false;
    bool handlerInstalled_ = false;
};
