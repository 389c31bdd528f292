#include "natter/WapAuthHandler.h"

#include "platform/foundation/ApplicationContext.h"

std::shared_ptr<WapAuthHandler> WapAuthHandler::shareWapAuthHandlerInstance()
{
    return platform::ApplicationContext::current()->shared<WapAuthHandler>(
        [] { return std::shared_ptr<WapAuthHandler>(new WapAuthHandler()); });
}

// No login runs until the web login is built (see the header), so no URL is one of its own.
bool WapAuthHandler::handleWapOAuthOpenUrl(const std::shared_ptr<platform::NSURL>& /*url*/) { return false; }

void WapAuthHandler::endWapAuth() { running_ = false; }
