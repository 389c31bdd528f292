// UIDriver: describing the screen as JSON, and the class names and texts views show.
#include "platform/uikit/UIDriver.h"

#include "platform/foundation/NSObjCRuntime.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIAnimationRegistry.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIDriverWalk.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIPageControl.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UITextView.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

#include <cstdlib>
#include <typeinfo>

namespace platform {

namespace {

nlohmann::json rectJSON(const CGRect& rect)
{
    return { { "x", rect.origin.x }, { "y", rect.origin.y }, { "width", rect.size.width },
        { "height", rect.size.height } };
}

nlohmann::json fontJSON(const UIFont& font)
{
    return { { "name", font.fontName() }, { "size", font.pointSize() }, { "bold", font.isBold() } };
}

std::string imageName(const std::shared_ptr<const UIImage>& image)
{
    if (!image)
        return {};
    return image->name().empty() ? std::string("(image)") : image->name();
}

// What a person reads in a secure field: one dot per character.
std::string dots(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            out += "•";
    return out;
}

void describeOwnProperties(const UIView& view, nlohmann::json& node)
{
    if (auto* label = dynamic_cast<const UILabel*>(&view)) {
        node["text"] = label->text();
        node["font"] = fontJSON(label->font());
        node["textColor"] = label->textColor().cssString();
        if (label->isHighlighted())
            node["highlighted"] = true;
    }
    if (auto* field = dynamic_cast<const UITextField*>(&view)) {
        node["text"] = field->isSecureTextEntry() ? dots(field->text()) : field->text();
        if (field->placeholder())
            node["placeholder"] = *field->placeholder();
        node["secure"] = field->isSecureTextEntry();
        node["editing"] = field->isEditing();
        node["font"] = fontJSON(field->font());
        node["textColor"] = field->textColor().cssString();
    }
    if (auto* textView = dynamic_cast<const UITextView*>(&view)) {
        node["text"] = textView->text();
        node["editing"] = textView->isEditing();
        node["font"] = fontJSON(textView->font());
        node["textColor"] = textView->textColor().cssString();
    }
    if (auto* button = dynamic_cast<const UIButton*>(&view)) {
        if (auto title = button->currentTitle())
            node["title"] = *title;
        if (auto image = button->currentImage())
            node["image"] = imageName(image);
        if (auto background = button->currentBackgroundImage())
            node["backgroundImage"] = imageName(background);
    }
    if (auto* control = dynamic_cast<const UIControl*>(&view)) {
        node["enabled"] = control->isEnabled();
        node["selected"] = control->isSelected();
        node["highlighted"] = control->isHighlighted();
        node["state"] = control->state();
    }
    if (auto* toggle = dynamic_cast<const UISwitch*>(&view))
        node["on"] = toggle->isOn();
    if (auto* imageView = dynamic_cast<const UIImageView*>(&view)) {
        if (imageView->image())
            node["image"] = imageName(imageView->image());
        if (imageView->isAnimating())
            node["animating"] = true;
    }
    if (auto* indicator = dynamic_cast<const UIActivityIndicatorView*>(&view))
        node["animating"] = indicator->isAnimating();
    if (auto* pages = dynamic_cast<const UIPageControl*>(&view)) {
        node["numberOfPages"] = pages->numberOfPages();
        node["currentPage"] = pages->currentPage();
    }
    if (auto* scrollView = dynamic_cast<const UIScrollView*>(&view)) {
        node["contentOffset"] = { { "x", scrollView->contentOffset().x }, { "y", scrollView->contentOffset().y } };
        node["contentSize"]
            = { { "width", scrollView->contentSize().width }, { "height", scrollView->contentSize().height } };
    }
}

} // namespace

std::string UIDriver::classNameOf(const UIView& view) { return NSStringFromClass(typeid(view)); }

std::optional<std::string> UIDriver::shownText(const UIView& view)
{
    if (auto* label = dynamic_cast<const UILabel*>(&view))
        return label->text().empty() ? std::nullopt : std::optional<std::string>(label->text());
    if (auto* field = dynamic_cast<const UITextField*>(&view)) {
        if (!field->text().empty())
            return field->isSecureTextEntry() ? dots(field->text()) : field->text();
        return field->placeholder();
    }
    if (auto* textView = dynamic_cast<const UITextView*>(&view))
        return textView->text().empty() ? std::nullopt : std::optional<std::string>(textView->text());
    return std::nullopt;
}

nlohmann::json UIDriver::describeView(const std::shared_ptr<UIView>& view, Hidden hidden) const
{
    refresh();
    return describeNode(view, hidden);
}

nlohmann::json UIDriver::describeNode(const std::shared_ptr<UIView>& view, Hidden hidden) const
{
    if (!view)
        return nullptr;
    nlohmann::json node;
    node["class"] = classNameOf(*view);
    node["frame"] = rectJSON(view->convertRectToView(view->bounds(), nullptr));
    if (view->tag() != 0)
        node["tag"] = view->tag();
    if (view->alpha() != 1)
        node["alpha"] = view->alpha();
    if (view->isHidden())
        node["hidden"] = true;
    if (auto color = view->backgroundColor(); color && !color->isClear())
        node["backgroundColor"] = color->cssString();
    if (view->layer().cornerRadius() > 0)
        node["cornerRadius"] = view->layer().cornerRadius();
    if (view->layer().borderWidth() > 0) {
        node["borderWidth"] = view->layer().borderWidth();
        node["borderColor"] = view->layer().borderColor().cssString();
    }
    if (view->isFirstResponder())
        node["firstResponder"] = true;
    if (auto controller = std::dynamic_pointer_cast<UIViewController>(view->viewDelegate()))
        node["controller"] = NSStringFromClass(typeid(*controller));
    if (auto keys = view->layer().animationKeys(); !keys.empty())
        node["animations"] = keys;
    describeOwnProperties(*view, node);

    nlohmann::json subviews = nlohmann::json::array();
    for (const auto& subview : view->subviews()) {
        if (hidden == Hidden::Skip && !isVisibleNow(*subview)) {
            // An invisible view may still hold visible ones that stick out of it.
            bool holdsVisible = false;
            auto visit = [&](const std::shared_ptr<UIView>& inner, const CGRect&) { holdsVisible |= inner != subview; };
            if (window() && !subview->clipsToBounds())
                detail::walkVisibleFrom(subview, window()->bounds(), visit);
            if (!holdsVisible)
                continue;
        }
        subviews.push_back(describeNode(subview, hidden));
    }
    if (!subviews.empty())
        node["subviews"] = std::move(subviews);
    return node;
}

nlohmann::json UIDriver::describeScreen(Hidden hidden) const
{
    nlohmann::json screen;
    const auto window = this->window();
    refresh();
    screen["window"] = window ? describeNode(window, hidden) : nlohmann::json(nullptr);
    screen["keyboard"] = window && window->isKeyboardShown();
    screen["animating"] = isBusy();
    if (auto alert = UIAlertView::visibleAlert()) {
        nlohmann::json buttons = nlohmann::json::array();
        for (long i = 0; i < alert->numberOfButtons(); ++i)
            buttons.push_back(alert->buttonTitleAtIndex(i).value_or(""));
        screen["alert"] = { { "title", alert->title() ? nlohmann::json(*alert->title()) : nlohmann::json(nullptr) },
            { "message", alert->message() ? nlohmann::json(*alert->message()) : nlohmann::json(nullptr) },
            { "buttons", buttons }, { "cancelButtonIndex", alert->cancelButtonIndex() }, { "tag", alert->tag() } };
    } else {
        screen["alert"] = nullptr;
    }
    const auto sheets = UIActionSheet::visibleSheets();
    if (!sheets.empty()) {
        const auto& sheet = sheets.back();
        nlohmann::json buttons = nlohmann::json::array();
        for (long i = 0; i < sheet->numberOfButtons(); ++i)
            buttons.push_back(sheet->buttonTitleAtIndex(i).value_or(""));
        screen["actionSheet"]
            = { { "title", sheet->title() ? nlohmann::json(*sheet->title()) : nlohmann::json(nullptr) },
                  { "buttons", buttons }, { "cancelButtonIndex", sheet->cancelButtonIndex() },
                  { "destructiveButtonIndex", sheet->destructiveButtonIndex() } };
    } else {
        screen["actionSheet"] = nullptr;
    }
    return screen;
}

} // namespace platform
