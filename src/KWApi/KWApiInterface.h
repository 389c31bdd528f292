#pragma once

// The KW library's share side as the application calls it: the handling of the URLs through
// which KW answers a share or asks the application for content.
//
// FIXME: the share operations, the message-URL converter with its Base64 values, the pasteboards
// and the capability probes are not here yet; `handleOpenURL` recognises the answer and request
// hosts by name and tells the delegate, which is what the application relies on. A URL it does
// not recognise answers NO, as the full library does.
//
// Class operations only; main thread. The calls and the observer are the current application's.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/NSURL.h"

class KWApiInterfaceDelegate;

class KWApiInterface {
public:
    KWApiInterface() = delete;

    // +[KWApiInterface handleOpenURL:delegate:] — a URL with the host "response_from_kw" tells
    // the delegate `onResp:`; "request_from_kw" with the path "/pick" or "/view" tells it
    // `onReq:`; anything else, or a missing URL, answers NO. A missing delegate hears nothing.
    static bool handleOpenURL(const std::shared_ptr<platform::NSURL>& url,
        const std::shared_ptr<KWApiInterfaceDelegate>& delegate);

    // Every operation above, as "selector argument", in the order it was sent.
    static std::vector<std::string> callsForTesting();
    static void setCallObserverForTesting(std::function<void(std::string_view call)> observer);
};
