#pragma once

// The Natter library's facade: registration of the application's Natter id, and the handling of
// the URLs through which Natter answers the application.
//
// FIXME: only the auth return ("<app id>://oauth?...") is recognised, and `sendReq` checks a
// message request and opens Natter's request address without writing the exchange record on the
// pasteboard; the record codec, the pay and card returns and the statistics module come with the
// rest of the library. Until then each request sent is kept in the process for the tests to read.
// A URL it does not recognise answers NO, as the full library does.
//
// Class operations only; main thread. The registration, the sent requests and the call observer
// are the current application's: each process starts unregistered.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NSURL.h"

class BaseReq;
class NTApiDelegate;

// A request handed to `sendReq`, and what `sendReq` answered.
struct NTSentRequest {
    std::shared_ptr<BaseReq> request;
    bool answer = false;
};

class NTApi {
public:
    NTApi() = delete;

    // +[NTApi registerApp:withDescription:] — NO for a missing id; otherwise keeps the id.
    static bool registerAppWithDescription(const std::optional<std::string>& appid,
        const std::optional<std::string>& appdesc);
    // +[NTApi handleOpenURL:delegate:] — NO for a missing delegate or a URL the library does not
    // recognise; otherwise tells the delegate what Natter sent and answers YES.
    static bool handleOpenURL(const std::shared_ptr<platform::NSURL>& url,
        const std::shared_ptr<NTApiDelegate>& delegate);

    // +[NTApi sendReq:] — NO for no request, a request other than a message request, one over the
    // library's limits, or when Natter's request address ("natter://app/<AppID>/sendreq/?") does
    // not open (Natter absent, the application not registered); YES once it has opened.
    static bool sendReq(const std::shared_ptr<BaseReq>& req);

    // The registered id and description; absent before registration.
    static std::optional<std::string> appID();
    static std::optional<std::string> appDescription();

    // Testing
    // Every request handed to `sendReq` in this process, in order.
    static std::vector<NTSentRequest> sentRequestsForTesting();
    // Told every operation above as it is sent, as "selector argument".
    static void setCallObserverForTesting(std::function<void(std::string_view call)> observer);
};
