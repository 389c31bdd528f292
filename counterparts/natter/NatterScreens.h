#pragma once

// Natter's screens, on the platform's UIKit: the home screen "纳特" (registered applications,
// chats, moments), the screen of a message to send, and a plain notice with "返回". Each only
// shows and reports taps; the delegate (NatterApplication.cpp) decides what a tap does.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIViewController.h"

namespace platform {
class UIButton;
class UIScrollView;
} // namespace platform

namespace counterparts::natter {

// A column of labels, pictures and buttons from the top of a scroll view.
class NatterPage : public platform::UIViewController {
public:
    static std::shared_ptr<NatterPage> create(std::string title);

    // Rebuilt each time the page comes on screen.
    std::function<void(NatterPage&)> onShow;

    void clear();
    void addHeading(const std::string& text);
    void addText(const std::string& text);
    void addPicture(const std::string& bytes, double side);
    // The button, for a page that enables it later.
    std::shared_ptr<platform::UIButton> addButton(const std::string& title, std::function<void()> action);
    // The headings' and buttons' colour (Natter's green unless set); for the pages of the other
    // counterparts, which use the same column.
    void setAccentColor(const platform::UIColor& color) { accent_ = color; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    NatterPage() = default;
    void place(const std::shared_ptr<platform::UIView>& view, double height);
    const std::shared_ptr<platform::UIScrollView>& scroll();

    std::shared_ptr<platform::UIScrollView> scroll_;
    double bottom_ = 0;
    std::vector<std::function<void()>> actions_;
    platform::UIColor accent_ = platform::UIColor::rgb255(38, 166, 91);
};

} // namespace counterparts::natter
