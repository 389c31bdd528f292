#pragma once

// The login delegate of one incremental or repeated authorisation: it turns how the login ended
// into the facade's update callbacks (`zodoruzDidUpdate`, or `zodoruzFailedUpdate` with 1 failed,
// 2 cancelled, 3 no network), after a usage report of its action when it has one. It reports
// once and is then of no further use. It holds the facade weakly; the facade keeps it until it
// has reported. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "src/ZodoruzOpenApi_IOS/ZodoruzLoginDelegate.h"

class ZodoruzOAuth;

class ZodoruzIncrAuthLogic : public ZodoruzLoginDelegate, public std::enable_shared_from_this<ZodoruzIncrAuthLogic> {
public:
    // -[ZodoruzIncrAuthLogic initWithZodoruzOAuth:]
    static std::shared_ptr<ZodoruzIncrAuthLogic> initWithZodoruzOAuth(std::weak_ptr<ZodoruzOAuth> oauth);

    ZodoruzIncrAuthLogic(const ZodoruzIncrAuthLogic&) = delete;
    ZodoruzIncrAuthLogic& operator=(const ZodoruzIncrAuthLogic&) = delete;

    std::shared_ptr<ZodoruzOAuth> zodoruzOAuth() const { return oauth_.lock(); }
    void setZodoruzOAuth(std::weak_ptr<ZodoruzOAuth> oauth) { oauth_ = std::move(oauth); }
    const std::optional<std::string>& reportAction() const { return reportAction_; }
    bool respondsToSetReportAction() const override { return true; }
    void setReportAction(std::optional<std::string> action) override { reportAction_ = std::move(action); }
    // Whether it has told the facade how the login ended.
    bool hasReported() const { return reported_; }

    void zodoruzDidLogin() override;
    void zodoruzDidNotLogin(bool cancelled) override;
    void zodoruzDidNotNetWork() override;

private:
    ZodoruzIncrAuthLogic() = default;
    void failed(int reason);

    std::weak_ptr<ZodoruzOAuth> oauth_;
    std::optional<std::string> reportAction_;
    bool reported_ = false;
};
