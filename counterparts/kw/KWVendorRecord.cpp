#include "counterparts/kw/KWVendorRecord.h"

#include "platform/phone/SimulatedPhone.h"

namespace counterparts::kw {

using namespace platform;

Counterpart vendorCounterpart(std::string name, std::string bundleIdentifier, std::shared_ptr<KWAppLog> log,
    std::vector<std::string> profiles, std::function<PhoneApplication()> makeApplication)
{
    // The phone it was last installed on, held weakly: the record outlives no phone's use of it
    // but must not keep one alive.
    auto phone = std::make_shared<std::weak_ptr<SimulatedPhone>>();
    Counterpart record;
    record.name = std::move(name);
    record.bundleIdentifier = bundleIdentifier;
    record.install = [log, phone, bundleIdentifier, makeApplication](SimulatedPhone& target) -> Result<void> {
        // A new installation has a new sandbox: what the last one kept is gone.
        if (!target.isApplicationInstalled(bundleIdentifier))
            log->sent = nlohmann::json::array();
        *phone = target.weak_from_this();
        return target.installApplication(makeApplication());
    };
    record.describe = [log](bool installed) { return log->describe(installed); };
    record.configure = [log, phone, bundleIdentifier, profiles, makeApplication](
                           const nlohmann::json& request) -> std::optional<std::string> {
        const auto before = log->profile;
        if (auto error = log->configure(request, profiles))
            return error;
        const auto target = phone->lock();
        if (log->profile == before || !target || !target->isApplicationInstalled(bundleIdentifier))
            return std::nullopt;
        // The schemes are the installation's: installing again replaces them, the sandbox stays.
        if (auto installed = target->installApplication(makeApplication()); !installed.hasValue())
            return "could not install again: " + installed.error().localizedDescription();
        return std::nullopt;
    };
    return record;
}

} // namespace counterparts::kw
