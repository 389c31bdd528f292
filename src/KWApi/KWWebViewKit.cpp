#include "src/KWApi/KWWebViewKit.h"

#include "platform/foundation/ApplicationContext.h"

namespace {

// "KW not installed": what the application shows while the web share has no pages.
constexpr int kWebShareUnavailable = 1;

} // namespace

std::shared_ptr<KWWebViewKit> KWWebViewKit::instance()
{
    return platform::ApplicationContext::current()->shared<KWWebViewKit>(
        [] { return std::make_shared<KWWebViewKit>(); });
}

int KWWebViewKit::openWebKWShare(const std::shared_ptr<KWApiMessage>& /*message*/) { return kWebShareUnavailable; }

int KWWebViewKit::openSDKWebKWShare(const std::shared_ptr<KWApiMessage>& /*message*/) { return kWebShareUnavailable; }

bool KWWebViewKit::canHanleOpenUrlFromSafari(const std::shared_ptr<platform::NSURL>& /*url*/) { return false; }

std::shared_ptr<KWApiMessage> KWWebViewKit::messageWithSafariUrl(const std::shared_ptr<platform::NSURL>& /*url*/)
{
    return nullptr;
}
