#pragma once

// The SDK's web-view container, which shows the vendor's pages (the share error pages among them)
// in a screen of its own.
//
// FIXME: the container's screen is not built yet, so `open` shows nothing; the dispatch still
// answers its code for a share that needed an error page.

#include <memory>
#include <optional>
#include <string>

#include "platform/net/NSURL.h"

class ZDWebViewKitDelegate {
public:
    virtual ~ZDWebViewKitDelegate() = default;
};

class ZDWebViewKit final {
public:
    // -[ZDWebViewKit initWithUrl:webTitle:delegate:]
    static std::shared_ptr<ZDWebViewKit> initWithUrl(std::shared_ptr<platform::NSURL> url,
        std::optional<std::string> webTitle, std::weak_ptr<ZDWebViewKitDelegate> delegate);

    void open();

    const std::shared_ptr<platform::NSURL>& url() const { return url_; }
    const std::optional<std::string>& webTitle() const { return webTitle_; }

private:
    ZDWebViewKit() = default;

    std::shared_ptr<platform::NSURL> url_;
    std::optional<std::string> webTitle_;
    std::weak_ptr<ZDWebViewKitDelegate> delegate_;
};
