#pragma once

// The KW browser on the phone: the KW vendor's web browser, which the KW library opens for a share
// or a login when the KW application cannot take it. Opened with "<scheme>://url=<address>", it
// shows the page in its web view under an address bar (which a person may also type into). Every
// address of a scheme other than a page's (http, https, about, file), whether a link the person
// taps or a redirect of the page, goes to the phone's open-URL and is not loaded: that is how a
// share or login page hands its result back to the application that asked.
//
// Its profile decides which schemes it registers: "new" (mkwbrowser), "old" (mtbbrowser) or "both".
// What it was opened with and what it handed on go into a log that outlives its processes (the
// simulator's control API and the tests read it). Main thread only.
//
//   auto browser = counterparts::kwBrowserCounterpart("new");
//   browser.install(*phone);

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "counterparts/Counterpart.h"
#include "platform/phone/PhoneApplication.h"

namespace counterparts {

inline constexpr char KWBrowserBundleIdentifier[] = "fieldlark.counterpart.kwbrowser";
inline constexpr char KWBrowserDisplayName[] = "KW浏览器";

// The schemes the browser registers under `profile`; empty for a profile it does not have.
std::vector<std::string> kwBrowserSchemes(const std::string& profile);

struct KWBrowserLog {
    std::string profile = "new";
    // {"url", "source", "atMs", "address" (the page it was asked to show, or null)}, in order.
    nlohmann::json opened = nlohmann::json::array();
    // The addresses of other schemes its pages led to, handed to the phone: {"url", "atMs", "opened"}.
    nlohmann::json handed = nlohmann::json::array();
    // The page shown last (its address), or null.
    nlohmann::json shown = nullptr;

    // {"installed", "profile", "opened", "handed", "shown"}.
    nlohmann::json describe(bool installed) const;
};

// The address that "<scheme>://url=<address>" asks the browser to show, when it is a page's
// (http or https); nothing otherwise.
std::optional<std::string> kwBrowserPageAddress(const std::string& openedWith);

platform::PhoneApplication kwBrowserApplication(std::shared_ptr<KWBrowserLog> log);

// The browser's install record: {"profile"} through `configure` installs it again with that
// profile's schemes when it is installed.
Counterpart kwBrowserCounterpart(std::string profile = "new", std::shared_ptr<KWBrowserLog> log = nullptr);

} // namespace counterparts
