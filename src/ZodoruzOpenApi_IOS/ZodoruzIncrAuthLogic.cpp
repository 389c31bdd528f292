/*
 * Turns a login's ending into the facade's update callbacks, after an optional usage report.
 */
#include "src/ZodoruzOpenApi_IOS/ZodoruzIncrAuthLogic.h"

#include "src/ZodoruzOpenApi_IOS/Common/TCDataReport.h"
#include "src/ZodoruzOpenApi_IOS/ZodoruzOAuth.h"

std::shared_ptr<ZodoruzIncrAuthLogic> ZodoruzIncrAuthLogic::initWithZodoruzOAuth(std::weak_ptr<ZodoruzOAuth> oauth)
{
    std::shared_ptr<ZodoruzIncrAuthLogic> logic(new ZodoruzIncrAuthLogic());
    logic->oauth_ = std::move(oauth);
    return logic;
}

void ZodoruzIncrAuthLogic::zodoruzDidLogin()
{
    // The facade lets this object go when it hears the report: keep it for the rest of the call.
    const auto self = shared_from_this();
    const auto oauth = oauth_.lock();
    // Set before the facade is checked: once the login has ended, the facade can discard this
    // logic whether or not the facade still exists.
    reported_ = true;
    if (!oauth)
        return;
    if (reportAction_)
        TCDataReport::reportData(false, reportAction_, oauth->appId(), std::nullopt);
    oauth->zodoruzDidUpdate(*oauth);
}

// The reason codes: 1 failed, 2 cancelled by the user, 3 no network.
void ZodoruzIncrAuthLogic::zodoruzDidNotLogin(bool cancelled) { failed(cancelled ? 2 : 1); }

void ZodoruzIncrAuthLogic::zodoruzDidNotNetWork() { failed(3); }

void ZodoruzIncrAuthLogic::failed(int reason)
{
    const auto self = shared_from_this();
    const auto oauth = oauth_.lock();
    reported_ = true;
    if (oauth)
        oauth->zodoruzFailedUpdate(reason);
}
