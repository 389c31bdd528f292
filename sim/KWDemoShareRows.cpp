/*
 * Builds a news object from a fixed page address, title, description and the shared demo picture,
 * wraps it in a message, and opens the library's web share window with it. The row answers the
 * returned code as text.
 */
#include "sim/KWDemoShareRows.h"

#include "platform/net/NSURL.h"
#include "sim/NatterDemoRows.h"
#include "src/KWApi/KWApiMessage.h"
#include "src/KWApi/KWApiNewsObject.h"
#include "src/KWApi/KWWebViewKit.h"

namespace sim {

std::string kwDemoSdkWebShare(const KWDemoCalls& /*calls*/)
{
    const auto news
        = KWApiNewsObject::objectWithURL(platform::NSURL::URLWithString("http://kwdemo.fieldlark.test/share"),
            std::string("KW接口网页分享"), std::string("在库自己的窗口里分享给KW好友"), natterDemoPicture());
    return std::to_string(KWWebViewKit::instance()->openSDKWebKWShare(KWApiMessage::messageWithObject(news)));
}

} // namespace sim
