#pragma once

// An invisible web view that starts phone calls: the screen keeps one in its view and asks it to
// load "tel://" and the number, which the system hands to the dialler.
//
// The number is checked first: spaces, "-", "(", ")" and "." are dropped, and only a number left
// non-empty and made of digits, "+", "*" and "#" is dialled ("#" escaped as "%23"); anything else
// loads nothing, so a number from a reply can never carry a query or another scheme into the call.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/phone/UIWebView.h"

class CallWebView : public platform::UIWebView {
public:
    // -[CallWebView init]: transparent, frame (0, 0, -1, -1).
    static std::shared_ptr<CallWebView> create();

    // Answers whether a call was asked for.
    bool callTelephoneWithNumber(const std::string& number);
    // The address a number is dialled with, or nothing for a number that cannot be dialled.
    static std::optional<std::string> telephoneAddressForNumber(const std::string& number);

    const std::shared_ptr<platform::UIWebView>& callWebView() const { return callWebView_; }

protected:
    CallWebView() = default;

private:
    std::shared_ptr<platform::UIWebView> callWebView_;
};
