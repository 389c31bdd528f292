#pragma once

// What a person (or a script, through the control API) does to the phone: taps, typing, scrolls
// and pulls, alert buttons, the home button and opened URLs. Each request is the JSON body the
// control API received; each answer says whether it could act and, when not, why and with which
// HTTP status (400 for a malformed request, 404 for a view that is not on screen, 409 for one
// that cannot take the action). Everything goes through the platform's driver (UIDriver), so a
// tap here is hit-tested and delivered as a finger's would be.
//
// Main thread only.

#include <nlohmann/json.hpp>

#include <string>

namespace sim {

class PhoneScreen;

struct ActionResult {
    int status = 200;
    std::string error;
    // A touch the phone dropped, and why: it reached nothing, as a finger's would not.
    std::string dropped;

    bool ok() const { return status == 200; }
    nlohmann::json toJSON() const;
    static ActionResult done() { return {}; }
    static ActionResult droppedTouch(std::string why) { return { 200, {}, std::move(why) }; }
    static ActionResult failed(int status, std::string error) { return { status, std::move(error), {} }; }
};

class PhoneActions {
public:
    explicit PhoneActions(PhoneScreen& screen)
        : screen_(screen)
    {
    }

    // {"id": n} | {"text": "…"} | {"x": …, "y": …}
    ActionResult tap(const nlohmann::json& request);
    // {"id": n, "text": "…"} focuses the view first; {"text": "…"} types into the first
    // responder. "delete": n erases that many characters before typing.
    ActionResult type(const nlohmann::json& request);
    // {"id": n, "dx": …, "dy": …}: a finger moving by (dx, dy) on the scroll view.
    ActionResult scroll(const nlohmann::json& request);
    // {"x": …, "y": …, "dx": …, "dy": …}: a finger put down at (x, y) and moved by (dx, dy). It
    // scrolls the innermost scroll view under the finger that can move that way, and is delivered
    // as touches when there is none.
    ActionResult drag(const nlohmann::json& request);
    // {"id": n, "scale": s} or {"x": …, "y": …, "scale": s} (the innermost scroll view under the
    // point that zooms): two fingers spreading (s above 1) or closing (below 1) on it.
    ActionResult pinch(const nlohmann::json& request);
    // {"id": n (optional: the largest scroll view on screen), "direction": "down" | "up"}
    ActionResult pull(const nlohmann::json& request);
    // {"button": index} | {"title": "…"} (an alert's, else an action sheet's)
    ActionResult alert(const nlohmann::json& request);
    // {"action": "background" | "foreground" | "terminate" | "launch"}, or {"action": "crash",
    // "reason": "…"}: an NSGenericException with that reason raised on the application's main
    // loop, which ends the application after its own exception handler has run.
    ActionResult app(const nlohmann::json& request);
    // {"url": "…"}, as another application would open it.
    ActionResult openURL(const nlohmann::json& request);
    // {"type": "wifi" | "4G" | "3G" | "2G" | "offline"}: the phone's network from now on.
    ActionResult network(const nlohmann::json& request);

private:
    PhoneScreen& screen_;
};

} // namespace sim
