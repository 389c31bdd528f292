#pragma once

// The SDK's web share: where a share goes when KW cannot take it (KW absent, too old, or the
// web-view switch on), and the recogniser of the browser's return from it.
//
// FIXME: the web share's own pages and screens are not built yet, so every share handed here is
// answered 1 ("KW not installed", what the application shows for an unavailable KW) and no
// browser return is recognised. The dispatch and its reports do not depend on what happens here.

#include <memory>

#include "platform/net/NSURL.h"

class KWApiMessage;

class KWWebViewKit final {
public:
    static std::shared_ptr<KWWebViewKit> instance();

    // -[KWWebViewKit openWebKWShare:] and -[KWWebViewKit openSDKWebKWShare:]: the send code.
    int openWebKWShare(const std::shared_ptr<KWApiMessage>& message);
    int openSDKWebKWShare(const std::shared_ptr<KWApiMessage>& message);

    // +[KWWebViewKit canHanleOpenUrlFromSafari:] (spelled so) and +[KWWebViewKit messageWithSafariUrl:]
    static bool canHanleOpenUrlFromSafari(const std::shared_ptr<platform::NSURL>& url);
    static std::shared_ptr<KWApiMessage> messageWithSafariUrl(const std::shared_ptr<platform::NSURL>& url);
};
