/*
 * Installs a Mall application that only records: every delegate the phone creates writes into one
 * shared ApplicationEventLog, which is handed back so it outlives the application's processes. An
 * install error is passed back instead.
 */
#include "counterparts/mall/ShoppingApplication.h"

#include "platform/phone/PhoneApplication.h"
#include "platform/phone/SimulatedPhone.h"

namespace counterparts {

platform::Result<std::shared_ptr<ApplicationEventLog>> installShoppingApplication(platform::SimulatedPhone& phone)
{
    auto log = std::make_shared<ApplicationEventLog>();
    platform::PhoneApplication mall;
    mall.bundleIdentifier = ShoppingApplicationBundleIdentifier;
    mall.displayName = "Mall";
    mall.urlSchemes = { ShoppingApplicationURLScheme };
    mall.makeDelegate = [log] { return std::make_shared<RecordingApplicationDelegate>(log); };
    platform::Result<void> done = phone.installApplication(std::move(mall));
    if (!done.hasValue())
        return done.error();
    return log;
}

} // namespace counterparts
