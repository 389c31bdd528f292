#pragma once

// What waits for one KW login: done (token, expiry and open id are on the facade), not done
// (cancelled by the user or failed), or no network. The registry of the login through KW and the
// web login page hold it weakly; whoever starts a login keeps its delegate alive until it has
// reported. Main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class ZodoruzLoginDelegate {
public:
    virtual ~ZodoruzLoginDelegate() = default;

    virtual void zodoruzDidLogin() { }
    virtual void zodoruzDidNotLogin(bool /*cancelled*/) { }
    virtual void zodoruzDidNotNetWork() { }
    // Replaces the permissions asked for; nothing keeps them.
    virtual std::optional<std::vector<std::string>> getAuthorizedPermissions(const std::vector<
                                                                                 std::string>& /*permissions*/,
        const nlohmann::json& /*extraParams*/)
    {
        return std::nullopt;
    }
    // An optional operation of a login delegate's own (the incremental authorisation's report
    // action); the facade clears it before the web route. Answering NO leaves it unsent.
    virtual bool respondsToSetReportAction() const { return false; }
    virtual void setReportAction(std::optional<std::string> /*action*/) { }
};

// Where a library window shown for the session may turn. Every operation is optional; a delegate
// names the ones it answers, and the library answers its own default for the others.
class ZodoruzWebViewDelegate {
public:
    virtual ~ZodoruzWebViewDelegate() = default;

    virtual bool respondsToWebViewOrientation() const { return false; }
    virtual bool zodoruzWebViewShouldAutorotateToInterfaceOrientation(int /*orientation*/) { return true; }
    virtual unsigned zodoruzWebViewSupportedInterfaceOrientationsWithWebkit() { return 30; }
    virtual bool zodoruzWebViewShouldAutorotateWithWebkit() { return true; }
};

class ZodoruzApiReq;
class ZodoruzApiResp;

// What another application sends over the message channel. An unanswered request is declined.
class ZodoruzApiInterfaceDelegate {
public:
    virtual ~ZodoruzApiInterfaceDelegate() = default;

    virtual bool onZodoruzReq(const std::shared_ptr<ZodoruzApiReq>& /*req*/) { return false; }
    virtual bool onZodoruzResp(const std::shared_ptr<ZodoruzApiResp>& /*resp*/) { return false; }
};
