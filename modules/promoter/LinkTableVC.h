#pragma once

// The promotion-link screen: the phone and computer links, copied, saved as a QR image or shared
// to Natter and KW.
// It observes the Natter share success the application delegate posts ("ntinsuccess").
//
// FIXME: the page itself and the share targets are not here yet; the screen has its title and
// counts the share successes it hears, where the full screen shows its success notice.
//
// Main thread only.

#include <memory>

#include "platform/uikit/UIViewController.h"

class LinkTableVC : public platform::UIViewController {
public:
    static std::shared_ptr<LinkTableVC> create();
    ~LinkTableVC() override;

    void viewDidLoad() override;

    long shareSuccessCount() const { return shareSuccessCount_; }

protected:
    LinkTableVC() = default;

private:
    void natterShareSucceeded() { ++shareSuccessCount_; }

    long shareSuccessCount_ = 0;
};
