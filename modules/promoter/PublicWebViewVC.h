#pragma once

// The in-app web page of the retailer's sites, opened with a jump token, with its share panel.
// It observes the Natter share success the application delegate posts ("ntinsuccess").
//
// FIXME: the page itself and the share targets are not here yet; the screen keeps the address and
// the share content its opener gives it, and counts the share successes it hears, where the full
// screen shows its success notice.
//
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIViewController.h"

class ShareModel;

class PublicWebViewVC : public platform::UIViewController {
public:
    static std::shared_ptr<PublicWebViewVC> create();
    ~PublicWebViewVC() override;

    // The page to open.
    const std::optional<std::string>& urlString() const { return urlString_; }
    void setUrlString(std::optional<std::string> urlString) { urlString_ = std::move(urlString); }
    // Goods pages offer the share button, with the share content their opener prepared.
    bool isShowShareBtn() const { return isShowShareBtn_; }
    void setIsShowShareBtn(bool isShowShareBtn) { isShowShareBtn_ = isShowShareBtn; }
    const std::shared_ptr<ShareModel>& shareModel() const { return shareModel_; }
    void setShareModel(std::shared_ptr<ShareModel> shareModel) { shareModel_ = std::move(shareModel); }

    long shareSuccessCount() const { return shareSuccessCount_; }

protected:
    PublicWebViewVC() = default;

private:
    void natterShareSucceeded() { ++shareSuccessCount_; }

    std::optional<std::string> urlString_;
    bool isShowShareBtn_ = false;
    std::shared_ptr<ShareModel> shareModel_;
    long shareSuccessCount_ = 0;
};
