#include "platform/foundation/NSError.h"

#include "platform/foundation/Description.h"

namespace platform {

NSError::NSError(std::string domain, long code, nlohmann::json userInfo)
    : domain_(std::move(domain))
    , code_(code)
    , userInfo_(userInfo.is_object() ? std::move(userInfo) : nlohmann::json::object())
{
}

NSError NSError::errorWithDomain(std::string domain, long code, nlohmann::json userInfo)
{
    return NSError(std::move(domain), code, std::move(userInfo));
}

std::string NSError::localizedDescription() const
{
    const auto found = userInfo_.find(NSLocalizedDescriptionKey);
    if (found != userInfo_.end() && found->is_string())
        return found->get<std::string>();
    return "The operation couldn\u2019t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

std::optional<std::string> NSError::localizedFailureReason() const
{
    const auto found = userInfo_.find(NSLocalizedFailureReasonErrorKey);
    if (found != userInfo_.end() && found->is_string())
        return found->get<std::string>();
    return std::nullopt;
}

std::string NSError::description() const
{
    return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription()
        + "\" UserInfo=" + describe(userInfo_);
}

} // namespace platform
