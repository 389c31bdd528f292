#pragma once

// The in-app web page of the retailer's sites, opened with a jump token, with its share panel.
// It observes the Natter share success the application delegate posts ("ntinsuccess").
//
// FIXME: the page itself and the share targets are not here yet; the screen counts the share
// successes it hears, where the full screen shows its success notice.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UIViewController.h"

class PublicWebViewVC : public platform::UIViewController {
public:
    static std::shared_ptr<PublicWebViewVC> create();
    ~PublicWebViewVC() override;

    long shareSuccessCount() const { return shareSuccessCount_; }

protected:
    PublicWebViewVC() = default;

private:
    void natterShareSucceeded() { ++shareSuccessCount_; }

    long shareSuccessCount_ = 0;
};
