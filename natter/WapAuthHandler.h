#pragma once

// The web login that stands in for Natter's when Natter is absent: one handler per application
// process, which the facade asks about every URL before the record step and tells when a login
// return ends the login.
//
// FIXME: the web login screen and its pages are not built; until they are, no login runs, so the
// handler takes no URL and ending does nothing.

#include <memory>

#include "platform/net/NSURL.h"

class WapAuthHandler {
public:
    // +[WapAuthHandler shareWapAuthHandlerInstance]: the process's one handler.
    static std::shared_ptr<WapAuthHandler> shareWapAuthHandlerInstance();
    WapAuthHandler(const WapAuthHandler&) = delete;
    WapAuthHandler& operator=(const WapAuthHandler&) = delete;

    // Whether a running web login took the "<AppID>://wapoauth?" URL.
    bool handleWapOAuthOpenUrl(const std::shared_ptr<platform::NSURL>& url);
    void endWapAuth();
    bool isRunning() const { return running_; }

private:
    WapAuthHandler() = default;

    bool running_ = false;
};
