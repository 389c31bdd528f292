#include "Common/CFunction.h"

#include "Common/AppDelegateInterface.h"
#include "login/KPLoginClientService.h"
#include "login/KPLoginTGTInfo.h"
#include "platform/foundation/NSStringEscaping.h"
#include "platform/foundation/NSUUID.h"

namespace {

std::shared_ptr<KPLoginClientService> loginService()
{
    const auto application = AppDelegateInterface::shared();
    return application ? application->loginService() : nullptr;
}

} // namespace

std::optional<std::string> CFunction::getUserPinNoEncode()
{
    const auto service = loginService();
    if (!service)
        return std::nullopt;
    const auto ticket = service->a2Info();
    return ticket ? ticket->pin() : std::nullopt;
}

std::optional<std::string> CFunction::getUserPin()
{
    const auto pin = getUserPinNoEncode();
    if (!pin)
        return std::nullopt;
    return platform::NSString::stringByAddingPercentEscapesUsingEncoding(*pin);
}

std::optional<std::string> CFunction::getUserAccount()
{
    const auto service = loginService();
    return service ? service->account() : std::nullopt;
}

bool CFunction::getUserIsLogin()
{
    const auto pin = getUserPin();
    return pin && !pin->empty();
}

std::string CFunction::appUUID() { return platform::NSUUID::UUID().UUIDStringWithoutDashes(); }
