// SimulatedPhone: routing opened URLs to applications and to the system's handlers.
#include "platform/phone/SimulatedPhone.h"

#include <algorithm>
#include <cctype>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"

namespace platform {

namespace {

std::string lowerCaseScheme(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

std::optional<SystemHandler> SimulatedPhone::systemHandlerForScheme(const std::string& lowerCaseScheme)
{
    if (lowerCaseScheme == "tel" || lowerCaseScheme == "telprompt")
        return SystemHandler::Dialler;
    if (lowerCaseScheme == "http" || lowerCaseScheme == "https")
        return SystemHandler::Browser;
    if (lowerCaseScheme == "itms-services")
        return SystemHandler::Installer;
    return std::nullopt;
}

bool SimulatedPhone::openURL(const std::shared_ptr<NSURL>& url, const std::optional<std::string>& sourceApplication)
{
    FL_ASSERT_MAIN_THREAD();
    if (!url || !url->scheme())
        return false;
    const std::string scheme = lowerCaseScheme(*url->scheme());
    if (const auto handler = systemHandlerForScheme(scheme)) {
        systemRequests_.push_back({ *handler, url->absoluteString(), sourceApplication });
        return true;
    }
    const auto target = applicationForURLScheme(scheme);
    if (!target)
        return false;
    // The switch happens after the opener's code has returned, as on the platform; a phone that
    // has gone by then switches nothing.
    RunLoop::main().post([weak = weak_from_this(), identifier = *target, url, sourceApplication] {
        const auto self = weak.lock();
        if (!self || !self->installed(identifier))
            return;
        self->bringToFront(identifier, url, sourceApplication);
    });
    return true;
}

bool SimulatedPhone::canOpenURL(const std::shared_ptr<NSURL>& url) const
{
    if (!url || !url->scheme())
        return false;
    const std::string scheme = lowerCaseScheme(*url->scheme());
    return systemHandlerForScheme(scheme) || applicationForURLScheme(scheme);
}

std::optional<std::string> SimulatedPhone::applicationForURLScheme(const std::string& scheme) const
{
    const std::string wanted = lowerCaseScheme(scheme);
    for (const std::string& identifier : installOrder_) {
        const Installed* candidate = installed(identifier);
        for (const std::string& registered : candidate->bundle->urlSchemes()) {
            if (lowerCaseScheme(registered) == wanted)
                return identifier;
        }
    }
    return std::nullopt;
}

std::vector<SystemURLRequest> SimulatedPhone::systemURLRequests(SystemHandler handler) const
{
    std::vector<SystemURLRequest> matching;
    for (const auto& request : systemRequests_) {
        if (request.handler == handler)
            matching.push_back(request);
    }
    return matching;
}

} // namespace platform
