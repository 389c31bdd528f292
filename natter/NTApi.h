#pragma once

// The Natter library's facade: registration of the application's Natter id, and the handling of
// the URLs through which Natter answers the application.
//
// FIXME: only the auth return ("<app id>://oauth?...") is recognised; the exchange record on the
// pasteboard, the pay and card returns, sending and the statistics module come with the rest of
// the library. A URL it does not recognise answers NO, as the full library does.
//
// Class operations only; main thread. The registration, the calls and the observer are the current
// application's: each process starts unregistered.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NSURL.h"

class NTApiDelegate;

class NTApi {
public:
    NTApi() = delete;

    // +[NTApi registerApp:withDescription:] — NO for a missing id; otherwise keeps the id.
    static bool registerAppWithDescription(const std::optional<std::string>& appid,
        const std::optional<std::string>& appdesc);
    // +[NTApi handleOpenURL:delegate:] — NO for a missing delegate or a URL the library does not
    // recognise; otherwise tells the delegate what Natter sent and answers YES.
    static bool handleOpenURL(const std::shared_ptr<platform::NSURL>& url, const std::shared_ptr<NTApiDelegate>& delegate);

    // The registered id and description; absent before registration.
    static std::optional<std::string> appID();
    static std::optional<std::string> appDescription();

    // Every operation above, as "selector argument", in the order it was sent.
    static std::vector<std::string> callsForTesting();
    static void setCallObserverForTesting(std::function<void(std::string_view call)> observer);
};
