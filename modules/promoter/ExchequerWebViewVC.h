#pragma once

// The wallet page of the retailer's finance site, opened with a jump token, from the home page's
// and the more page's wallet entries.
//
// FIXME: the web view, the jump token and the wallet status request are not here yet; the screen
// keeps the address it is given, so the home entries open it with the wallet page.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIViewController.h"

class ExchequerWebViewVC : public platform::UIViewController {
public:
    static std::shared_ptr<ExchequerWebViewVC> create();

    const std::optional<std::string>& urlString() const { return urlString_; }
    void setUrlString(std::optional<std::string> urlString) { urlString_ = std::move(urlString); }

protected:
    ExchequerWebViewVC() = default;

private:
    std::optional<std::string> urlString_;
};
