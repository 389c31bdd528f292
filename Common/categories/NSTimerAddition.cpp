/*
 * Pauses and resumes a timer by rewriting its next fire date as seconds since 1970; a null or
 * invalidated timer is left alone.
 */
#include "Common/categories/NSTimerAddition.h"

#include "platform/dispatch/NSTimer.h"
#include "platform/foundation/NSDate.h"

namespace NSTimerAddition {

void pauseTimer(const std::shared_ptr<platform::NSTimer>& timer)
{
    if (timer && timer->isValid())
        timer->setFireDate(platform::NSDate::distantFuture().timeIntervalSince1970());
}

// Resuming is resuming after zero seconds, so the fire date becomes now.
void resumeTimer(const std::shared_ptr<platform::NSTimer>& timer) { resumeTimerAfterTimeInterval(timer, 0); }

void resumeTimerAfterTimeInterval(const std::shared_ptr<platform::NSTimer>& timer, double interval)
{
    if (timer && timer->isValid())
        timer->setFireDate(platform::NSDate::dateWithTimeIntervalSinceNow(interval).timeIntervalSince1970());
}

} // namespace NSTimerAddition
